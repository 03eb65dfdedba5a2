#pragma once

#include <wx/dnd.h>

class VornMoviesContentList;

// Files dropped on the main window: the supported ones are imported into the
// library.
class ContentListFileDropTarget : public wxFileDropTarget {
public:
    explicit ContentListFileDropTarget(VornMoviesContentList* window) : m_window(window) {}

    // False (the drop is refused) when no dropped file can be imported.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    VornMoviesContentList* m_window;
};
