/*
 * Builds one grid entry of two rows for each shop, then sizes the dialog to the result. The
 * controls are children of the content panel, which owns them, and the sizer only places them.
 * Rows are counted from zero on each call.
 */
#include "Frames/VPShopSelectDialog.h"

#include "Components/WebLink.h"
#include "Components/ResourceUtil.h"

#include "net/ShopList.h"

#include <wx/gbsizer.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

VPShopSelectDialog::VPShopSelectDialog(wxWindow* parent)
    : ShopSelectDialog(parent, wxID_ANY, _("Shop"))
{
}

void VPShopSelectDialog::SetShopList(const Zida::ShopList& shops)
{
    const int iconSide = ConvertDialogToPixels(wxSize(0, 20)).y;
    int row = 0;
    for (const Zida::ShopInformation& shop : shops.shops()) {
        wxBitmap icon;
        const std::vector<unsigned char> data = shop.iconData();
        if (!data.empty())
            icon = wxGetBitmapFromMemory(data.data(), static_cast<int>(data.size()), iconSide, GetContentScaleFactor());
        // The icon spans both rows of its shop: the first shop takes rows 0 and 1, the second rows
        // 2 and 3. Without icon data the bitmap stays empty but keeps its cell.
        m_shopSizer->Add(new wxStaticBitmap(m_contentPanel, wxID_ANY, icon),
                         wxGBPosition(row, 0), wxGBSpan(2, 1), wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL,
                         5);
        // Escaped so that an ampersand in a title is shown, not taken as a shortcut mark.
        auto* link = new wxHyperlinkCtrl(m_contentPanel, wxID_ANY, wxControl::EscapeMnemonics(wxStrFromStd(shop.title())),
                                         wxStrFromStd(shop.url()));
        WebLink::Attach(link);
        m_shopSizer->Add(link, wxGBPosition(row, 1), wxGBSpan(1, 1), wxLEFT, 5);
        auto* description = new wxStaticText(m_contentPanel, wxID_ANY, wxEmptyString);
        description->SetLabelText(wxStrFromStd(shop.description));
        m_shopSizer->Add(description, wxGBPosition(row + 1, 1), wxGBSpan(1, 1), wxLEFT, 5);
        row += 2;
    }
    // The grid knows its columns once it has been measured.
    m_shopSizer->CalcMin();
    // An empty list gives no second column, and growing a column that does not exist is an error.
    if (m_shopSizer->GetCols() > 1)
        m_shopSizer->AddGrowableCol(1);
    m_contentPanel->Layout();
    Fit();
    const wxSize client = GetClientSize();
    if (client.x < 320)
        SetClientSize(320, client.y);
    Centre(wxBOTH);
}
