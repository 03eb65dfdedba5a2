#pragma once

#include "Export/FileActionPrompts.h"

#include <wx/string.h>

// The desktop's file chooser for a folder, or for a file to save, run
// modally over the question's window. Its answer is always an existing
// folder, a file path in an existing folder, or nothing (cancelled): the
// chooser's own accept may come with no path at all (a search with no
// result selected), which leaves the dialog open; a folder typed as the
// file's name opens that folder with the proposed name again.
class PathChooser
{
public:
    static wxString Ask(const FileActionPrompts::Question& question);
};
