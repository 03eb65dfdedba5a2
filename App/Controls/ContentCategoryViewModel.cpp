/*
 * Feeds a wxDataViewCtrl from a private copy of a category tree, using the nodes' addresses as
 * item ids. SetRootCategory replaces the copy, repairs its parent pointers and announces the nodes
 * from the top down; the control then asks back through GetChildren, GetParent and GetValue, which
 * read that same copy. Since the addresses are the ids, nodes must stay where they are until the
 * next SetRootCategory.
 */
#include "Controls/ContentCategoryViewModel.h"

#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"

#include <wx/log.h>

ContentCategoryViewModel::ContentCategoryViewModel()
{
    const std::pair<Zida::ContentCategory::CategoryType, const char*> pictures[] = {
        {Zida::ContentCategory::Recent, "cat_recent"},
        {Zida::ContentCategory::Titles, "cat_titles"},
        {Zida::ContentCategory::Artists, "cat_artist"},
        {Zida::ContentCategory::Categories, "cat_categories"},
        {Zida::ContentCategory::Shop, "cat_shop"},
        {Zida::ContentCategory::ShopCategory, "cat_shop_category"},
        {Zida::ContentCategory::Disc, "cat_disc"},
    };
    // Silences the log while the pictures load: a missing one merely gets no entry in m_icons, and
    // GetValue then shows wxNullIcon.
    wxLogNull quiet;
    for (const auto& [type, name] : pictures) {
        const wxBitmap bitmap = GetBitmapFromResource(name, 0);
        if (!bitmap.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        m_icons[type] = icon;
    }
}

// Works down the tree depth first. GetParent relies on the result, as it compares these pointers
// with m_root's address and hands them out as item ids.
void ContentCategoryViewModel::Relink(Zida::ContentCategory& node)
{
    for (Zida::ContentCategory& child : node.children) {
        child.parent = &node;
        Relink(child);
    }
}

void ContentCategoryViewModel::SetRootCategory(const Zida::ContentCategory& root)
{
    // Emptied before Cleared(), so that a control asking for children during that notice finds
    // none instead of nodes about to be replaced.
    m_root.children.clear();
    Cleared();
    m_root = root;
    m_root.parent = nullptr;
    Relink(m_root);

    wxDataViewItemArray added;
    for (const Zida::ContentCategory& child : m_root.children)
        added.Add(ToItem(&child));
    ItemsAdded(wxDataViewItem(), added);
    AnnounceChildren(m_root);
}

// Announces the levels below the top one. A node's children are added before the recursion goes
// deeper, because the control must know a parent before it is given items under it.
void ContentCategoryViewModel::AnnounceChildren(const Zida::ContentCategory& node)
{
    for (const Zida::ContentCategory& child : node.children) {
        if (child.children.empty())
            continue;
        wxDataViewItemArray grandchildren;
        for (const Zida::ContentCategory& grandchild : child.children)
            grandchildren.Add(ToItem(&grandchild));
        ItemsAdded(ToItem(&child), grandchildren);
        AnnounceChildren(child);
    }
}

const Zida::ContentCategory* ContentCategoryViewModel::FromItem(const wxDataViewItem& item)
{
    return static_cast<const Zida::ContentCategory*>(item.GetID());
}

wxDataViewItem ContentCategoryViewModel::ToItem(const Zida::ContentCategory* category)
{
    return wxDataViewItem(const_cast<Zida::ContentCategory*>(category));
}

const Zida::ContentCategory& ContentCategoryViewModel::NodeOf(const wxDataViewItem& item) const
{
    return item.IsOk() ? *FromItem(item) : m_root;
}

wxString ContentCategoryViewModel::GetCategoryText(const Zida::ContentCategory& category)
{
    switch (category.type) {
    case Zida::ContentCategory::Recent:
        return _("Recent");
    case Zida::ContentCategory::Titles:
        // A non-empty alternative text replaces the label and is shown as it stands, without
        // translation.
        if (!ApplicationInfo::TITLES_ALT_TEXT.empty())
            return wxString::FromUTF8(ApplicationInfo::TITLES_ALT_TEXT);
        return _("Titles");
    case Zida::ContentCategory::Artists:
        return _("Artists");
    case Zida::ContentCategory::Categories:
        return _("Categories");
    case Zida::ContentCategory::Disc:
        return _("Removable Drive");
    default:
        return wxString::FromUTF8(category.displayName);
    }
}

wxString ContentCategoryViewModel::GetColumnType(unsigned int) const
{
    return "wxDataViewIconText";
}

void ContentCategoryViewModel::GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int column) const
{
    if (column != 0) {
        wxLogError("wrong column %d", static_cast<int>(column));
        return;
    }
    const Zida::ContentCategory& node = NodeOf(item);
    const auto icon = m_icons.find(node.type);
    value << wxDataViewIconText(GetCategoryText(node), icon != m_icons.end() ? icon->second : wxNullIcon);
}

bool ContentCategoryViewModel::SetValue(const wxVariant&, const wxDataViewItem&, unsigned int)
{
    return false;
}

bool ContentCategoryViewModel::IsEnabled(const wxDataViewItem&, unsigned int) const
{
    return true;
}

wxDataViewItem ContentCategoryViewModel::GetParent(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return wxDataViewItem();
    const Zida::ContentCategory* parent = FromItem(item)->parent;
    // Top-level nodes have m_root as parent, which the control knows only as the invalid item.
    return parent == nullptr || parent == &m_root ? wxDataViewItem() : ToItem(parent);
}

bool ContentCategoryViewModel::IsContainer(const wxDataViewItem& item) const
{
    return !item.IsOk() || !FromItem(item)->children.empty();
}

unsigned int ContentCategoryViewModel::GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const
{
    const Zida::ContentCategory& node = NodeOf(item);
    for (const Zida::ContentCategory& child : node.children)
        children.Add(ToItem(&child));
    return static_cast<unsigned int>(node.children.size());
}
