#pragma once

#include <wx/artprov.h>

// Answers the toolbar's requests for a few standard pictures with the
// application's own; every other request goes on to the next provider.
class VPArtProvider : public wxArtProvider {
public:
    ~VPArtProvider() override = default;

protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize& size) override;
};
