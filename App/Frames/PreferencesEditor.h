#pragma once

#include <wx/string.h>

#include <functional>

class wxPreferencesEditor;

namespace Zida {
class ContentManager;
}

// The preferences window of the application's library: the pages General
// and Network; Subscriptions when the account has any; Advanced when Shift
// is held. The caller owns the editor.
wxPreferencesEditor* CreatePreferencesEditor();
// The same for the given library; activate makes a folder its content
// folder (see VPPrefPanelGeneral), advanced adds the Advanced page.
wxPreferencesEditor* CreatePreferencesEditor(Zida::ContentManager& manager,
                                             std::function<void(const wxString&)> activate, bool advanced);
