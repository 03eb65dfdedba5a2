/*
 * Answers the splitter's resize event with a sash position worked out from a remembered right
 * width. It is bound for the object's whole life, so the splitter must outlive it.
 */
#include "Controls/RightPaneWidth.h"

#include <wx/splitter.h>

#include <algorithm>

RightPaneWidth::RightPaneWidth(wxSplitterWindow& splitter) : m_splitter(splitter)
{
    m_splitter.Bind(wxEVT_SPLITTER_SASH_POS_RESIZE, &RightPaneWidth::OnResize, this);
}

RightPaneWidth::~RightPaneWidth()
{
    m_splitter.Unbind(wxEVT_SPLITTER_SASH_POS_RESIZE, &RightPaneWidth::OnResize, this);
}

void RightPaneWidth::OnResize(wxSplitterEvent& event)
{
    const int sash = m_splitter.GetSashPosition();
    if (event.GetOldSize() <= sash) {
        event.Skip();
        return;
    }
    const int leftMinimum = std::max(m_splitter.GetWindow1()->GetMinWidth(), m_splitter.GetMinimumPaneSize());
    // At the left minimum the right pane is squeezed, and its width then must not replace the kept
    // one. From 800 to 700 with the sash at 500, 300 is kept and the sash goes to 400.
    if (m_width == 0 || sash > leftMinimum)
        m_width = event.GetOldSize() - sash;
    // Handled: the splitter takes this place, held within the panes' minimum
    // widths.
    event.SetSashPosition(event.GetNewSize() - m_width);
}
