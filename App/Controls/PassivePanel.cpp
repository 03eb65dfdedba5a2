/*
 * Turns off the panel's own focus once the base class has built it.
 */
#include "Controls/PassivePanel.h"

PassivePanel::PassivePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    m_container.DisableSelfFocus();
}
