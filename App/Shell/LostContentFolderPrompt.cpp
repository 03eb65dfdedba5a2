/*
 * Asks one three-way question and turns the answer into a folder path, opening a folder dialog
 * only for the second button. An empty result is an answer too, the default folder, so callers
 * must not take it for a failure.
 */
#include "Shell/LostContentFolderPrompt.h"

#include "Export/FileActionPrompts.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

wxString AskForLostContentFolder(const wxString& lastFolder)
{
    wxMessageDialog prompt(nullptr,
                           wxString::Format(_("The setting that names your content folder was lost. The folder "
                                              "used before, %s, still holds your library's files.\n\n"
                                              "Use that folder again, or choose the folder that holds them?"),
                                            lastFolder),
                           _("Content Folder"), wxYES_NO | wxCANCEL | wxICON_WARNING);
    // Only the labels change: the buttons still return the yes, no and cancel identifiers tested
    // below.
    prompt.SetYesNoCancelLabels(_("Use This Folder"), _("Choose Folder..."), _("Use the Default Folder"));
    switch (prompt.ShowModal()) {
    case wxID_YES:
        return lastFolder;
    case wxID_NO: {
        const wxString chosen = FileActionPrompts::Ask({FileActionPrompts::Question::Folder, nullptr,
                                                        _("Choose the folder that holds your library's files"),
                                                        lastFolder, {}, {}});
        // Without a choice the files stay where they were found.
        if (chosen.empty())
            return lastFolder;
        // The whole choice is taken as a folder, not as a file name: "/data/films" becomes
        // "/data/films/".
        return wxFileName(chosen, wxEmptyString).GetPathWithSep();
    }
    // Closing the dialog lands here as well.
    default:
        return wxString();
    }
}
