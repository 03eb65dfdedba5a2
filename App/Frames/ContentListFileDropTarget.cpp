/*
 * Hands non-empty drops to the content list window, whose answer becomes the drop's result.
 */
#include "Frames/ContentListFileDropTarget.h"

#include "Frames/VornMoviesContentList.h"

bool ContentListFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    return !files.empty() && m_window->AddDroppedFiles(files);
}
