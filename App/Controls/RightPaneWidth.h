#pragma once

class wxSplitterEvent;
class wxSplitterWindow;

// Keeps the right pane of a vertically split splitter at its width while the
// splitter narrows and widens, as far as the left pane's minimum width
// leaves room: the left pane keeps its minimum and the right one gives way
// first, and takes its width back as the room comes again. The width kept
// is the one the pane had before the left pane came to its minimum, however
// it was placed (the program's split, a drag of the sash).
class RightPaneWidth {
public:
    explicit RightPaneWidth(wxSplitterWindow& splitter);
    ~RightPaneWidth();
    RightPaneWidth(const RightPaneWidth&) = delete;
    RightPaneWidth& operator=(const RightPaneWidth&) = delete;

private:
    void OnResize(wxSplitterEvent& event);

    wxSplitterWindow& m_splitter;
    // From the sash's left edge to the splitter's right edge; 0 until known.
    int m_width = 0;
};
