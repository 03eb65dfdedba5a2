#pragma once

#include "Layouts/ShopSelectDialog.h"

namespace Zida {
class ShopList;
}

// Lists the account's shops, each with its icon, its name as a link to the
// shop and its description. A click opens the shop in the browser (web
// addresses only); the dialog stays until Cancel.
class VPShopSelectDialog : public ShopSelectDialog {
public:
    explicit VPShopSelectDialog(wxWindow* parent);

    // Fills the grid once, before the dialog is shown.
    void SetShopList(const Zida::ShopList& shops);
};
