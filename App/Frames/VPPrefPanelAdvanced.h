#pragma once

#include "Layouts/PrefPanelAdvanced.h"

namespace Zida {
class ContentManager;
}

// The Advanced preferences page: empties the cache of pictures and web
// data; pictures shown later are fetched again.
class VPPrefPanelAdvanced : public PrefPanelAdvanced {
public:
    explicit VPPrefPanelAdvanced(wxWindow* parent);
    VPPrefPanelAdvanced(wxWindow* parent, Zida::ContentManager& manager);

protected:
    void OnResetWebCacheClicked(wxCommandEvent& event) override;

private:
    Zida::ContentManager& m_manager;
};
