/*
 * Turns a sizer tree into one line of text that layout tests can compare with a string.
 * DescribeSizer writes a level and calls DescribeItem for each child, which calls DescribeSizer
 * again for a nested sizer without a name. A named sizer ends the descent, so a large layout can
 * be checked piece by piece.
 */
#include "LayoutInspection.h"

#include <wx/sizer.h>

namespace {

std::string DescribeFlags(int flags)
{
    std::string text;
    auto add = [&text](const char* name) {
        if (!text.empty())
            text += '|';
        text += name;
    };
    if (flags & wxEXPAND)
        add("EXPAND");
    // wxALL is made of the four side bits, so it counts only when all are set: wxTOP with wxLEFT
    // gives "TOP|LEFT".
    if ((flags & wxALL) == wxALL) {
        add("ALL");
    } else {
        if (flags & wxTOP)
            add("TOP");
        if (flags & wxBOTTOM)
            add("BOTTOM");
        if (flags & wxLEFT)
            add("LEFT");
        if (flags & wxRIGHT)
            add("RIGHT");
    }
    // Compared in full for the same reason, as centring consists of a horizontal and a vertical
    // bit.
    if ((flags & wxALIGN_CENTER) == wxALIGN_CENTER) {
        add("CENTER");
    } else {
        if (flags & wxALIGN_CENTER_HORIZONTAL)
            add("CENTER_H");
        if (flags & wxALIGN_CENTER_VERTICAL)
            add("CENTER_V");
    }
    const int known = wxEXPAND | wxALL | wxALIGN_CENTER;
    if (flags & ~known)
        add(("0x" + std::to_string(flags & ~known)).c_str());
    return text.empty() ? "-" : text;
}

std::string DescribeItem(const wxSizerItem& item, const LayoutNames& names)
{
    std::string what;
    if (item.IsWindow()) {
        const auto found = names.find(item.GetWindow());
        what = found == names.end() ? "?" : found->second;
    } else if (item.IsSizer()) {
        const auto found = names.find(item.GetSizer());
        what = found == names.end() ? DescribeSizer(item.GetSizer(), names) : found->second;
    } else {
        what = "~";
    }
    return what + " " + std::to_string(item.GetProportion()) + "/" + DescribeFlags(item.GetFlag()) + "/" +
           std::to_string(item.GetBorder());
}

}  // namespace

std::string DescribeSizer(const wxSizer* sizer, const LayoutNames& names)
{
    if (sizer == nullptr)
        return "(no sizer)";
    std::string text;
    // A sizer that is not a box sizer, such as a grid, is marked "?", but its items are still
    // listed.
    const auto* box = dynamic_cast<const wxBoxSizer*>(sizer);
    text += box == nullptr ? "?" : (box->GetOrientation() == wxHORIZONTAL ? "H" : "V");
    text += "{";
    bool first = true;
    for (const wxSizerItem* item : sizer->GetChildren()) {
        if (!first)
            text += ", ";
        first = false;
        text += DescribeItem(*item, names);
    }
    return text + "}";
}
