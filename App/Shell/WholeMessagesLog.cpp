#include "Shell/WholeMessagesLog.h"

#include <wx/msgdlg.h>

void WholeMessagesLog::Flush()
{
    wxLog::Flush();
    // The boxes' modal loop flushes again: what it logs meanwhile waits for
    // the flush after the last box, never a box in front of them.
    if (m_showing || !m_bHasMessages)
        return;
    wxArrayString messages;
    messages.swap(m_aMessages);
    wxArrayInt severities;
    severities.swap(m_aSeverity);
    Clear();
    m_showing = true;
    for (size_t n = 0; n < messages.size(); ++n) {
        // The toolkit's title and icon come from these flags: set for each
        // message alone.
        m_bErrors = severities[n] <= wxLOG_Error;
        m_bWarnings = severities[n] == wxLOG_Warning;
        wxMessageBox(messages[n], GetTitle(), wxOK | GetSeverityIcon());
    }
    m_showing = false;
}
