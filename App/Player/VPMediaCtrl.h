#pragma once

#include <wx/mediactrl.h>

// The player's media control. It lets its owner reach the backend object,
// which the toolkit keeps protected, to hand it the item or the playback
// server before loading.
class VPMediaCtrl : public wxMediaCtrl {
public:
    VPMediaCtrl() = default;
    ~VPMediaCtrl() override;

    wxMediaBackend* GetMediaBackend() const { return m_imp; }
};
