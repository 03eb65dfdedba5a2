#include "Controls/WrappedText.h"

#include "Controls/WrapWithin.h"

#include <vector>

WrappedText::WrappedText(wxWindow* parent, const wxString& text, int width)
    // Its size comes from its sizer alone: one of its own after each new
    // text would wrap it again to that.
    : wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE),
      m_text(text), m_followsSize(width <= 0), m_width(width)
{
    WrapTo(m_width);
    if (m_followsSize)
        Bind(wxEVT_SIZE, &WrappedText::OnSize, this);
}

void WrappedText::SetWholeText(const wxString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    WrapTo(m_width);
}

void WrappedText::WrapTo(int width)
{
    SetLabelText(WrapWithin(*this, m_text, width));
    // Without a size of its own after each text, the toolkit keeps the best
    // size of the text before.
    InvalidateBestSize();
}

void WrappedText::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const int width = event.GetSize().x;
    if (width <= 0 || width == m_width)
        return;
    m_width = width;
    WrapTo(width);
    if (GetBestSize().y != event.GetSize().y)
        CallAfter(&WrappedText::LayOutAround);
}

void WrappedText::LayOutAround()
{
    // The windows around keep their sizes while the lines come and go: each
    // lays out anew, the outermost first, as it decides the inner ones'.
    std::vector<wxWindow*> around;
    for (wxWindow* window = GetParent(); window != nullptr; window = window->IsTopLevel() ? nullptr : window->GetParent())
        around.push_back(window);
    for (auto window = around.rbegin(); window != around.rend(); ++window)
        (*window)->Layout();
}
