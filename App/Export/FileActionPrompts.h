#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

// The questions of the file actions that pick a path (a folder or a file to
// save), and the hand-over of an exported file to the desktop's default
// application. Tests answer them through the hooks instead of the system's
// dialogs and desktop; the message boxes are toolkit dialogs, which tests
// answer through the toolkit's own modal-dialog hook.
class FileActionPrompts
{
public:
    struct Question
    {
        enum Kind { Folder, SaveFile } kind;
        wxWindow* parent;
        wxString message;
        wxString defaultFolder;
        wxString defaultFile;  // SaveFile only
        wxString wildcard;     // SaveFile only
    };

    // The chosen path, or empty when the user cancelled. A file to save is
    // asked with overwrite confirmation.
    static wxString Ask(const Question& question);
    // Opens the path with the desktop's default application for it; false
    // when no program could be started for it.
    static bool OpenWithDefaultApplication(const wxString& path);

    // Hooks for tests; an empty function restores the system's behaviour.
    static void SetAnswerer(std::function<wxString(const Question&)> answerer);
    static void SetOpener(std::function<bool(const wxString&)> opener);
};
