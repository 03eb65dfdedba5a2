/*
 * Assembles the preferences editor from its page objects, in the order in which they are added.
 * The overload without parameters supplies the application's library, its folder callback and the
 * state of Shift, and leaves the rest to the other one.
 */
#include "Frames/PreferencesEditor.h"

#include "Frames/PrefsPageAdvanced.h"
#include "Frames/PrefsPageGeneral.h"
#include "Frames/PrefsPageNetwork.h"
#include "Frames/PrefsPageSubscriptions.h"
#include "Shell/VornMoviesApp.h"

#include <wx/preferences.h>
#include <wx/utils.h>

wxPreferencesEditor* CreatePreferencesEditor()
{
    // Shift is read once, here: pressing it after the editor exists adds no page.
    return CreatePreferencesEditor(
        wxGetApp().m_contentManager, [](const wxString& path) { wxGetApp().ActivateNewContentPath(path); },
        wxGetKeyState(WXK_SHIFT));
}

wxPreferencesEditor* CreatePreferencesEditor(Zida::ContentManager& manager,
                                             std::function<void(const wxString&)> activate, bool advanced)
{
    auto* editor = new wxPreferencesEditor(wxEmptyString);
    // The editor owns the pages, but they hold the manager by reference, so the manager must
    // outlive the editor.
    editor->AddPage(new PrefsPageGeneral(manager, std::move(activate)));
    editor->AddPage(new PrefsPageNetwork);
    if (!manager.getSubscriptions().empty())
        editor->AddPage(new PrefsPageSubscriptions(manager));
    if (advanced)
        editor->AddPage(new PrefsPageAdvanced(manager));
    return editor;
}
