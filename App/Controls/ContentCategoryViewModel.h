#pragma once

#include "item/ContentCategory.h"

#include <wx/dataview.h>
#include <wx/icon.h>

#include <map>

// The category tree's model: a copy of the library's category tree, whose
// nodes are the control's items (the invalid item is the root, which the
// control never shows). The copy is the model's own, so the control never
// reads the library's tree while a library thread rebuilds it.
class ContentCategoryViewModel : public wxDataViewModel
{
public:
    ContentCategoryViewModel();

    // Replaces the copy: the control is told that everything was cleared,
    // then that the new top-level nodes were added.
    void SetRootCategory(const Zida::ContentCategory& root);
    const Zida::ContentCategory& GetRootCategory() const { return m_root; }

    // The text a node shows.
    static wxString GetCategoryText(const Zida::ContentCategory& category);
    static const Zida::ContentCategory* FromItem(const wxDataViewItem& item);
    static wxDataViewItem ToItem(const Zida::ContentCategory* category);

    unsigned int GetColumnCount() const override { return 1; }
    wxString GetColumnType(unsigned int column) const override;
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int column) const override;
    bool SetValue(const wxVariant& value, const wxDataViewItem& item, unsigned int column) override;
    bool IsEnabled(const wxDataViewItem& item, unsigned int column) const override;
    wxDataViewItem GetParent(const wxDataViewItem& item) const override;
    bool IsContainer(const wxDataViewItem& item) const override;
    unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override;

private:
    // Points every node's parent at the node of the copy that holds it.
    static void Relink(Zida::ContentCategory& node);
    void AnnounceChildren(const Zida::ContentCategory& node);
    const Zida::ContentCategory& NodeOf(const wxDataViewItem& item) const;

    Zida::ContentCategory m_root;
    std::map<Zida::ContentCategory::CategoryType, wxIcon> m_icons;
};
