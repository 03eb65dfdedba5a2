#pragma once

#include <wx/apptrait.h>

// The toolkit's services as the application wants them: its log window
// shows each message whole.
class VornAppTraits : public wxGUIAppTraits {
public:
    wxLog* CreateLogTarget() override;
};
