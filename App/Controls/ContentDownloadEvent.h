#pragma once

#include <wx/event.h>

// Whether a download is transferring, how far it is (percent) and how fast
// (kilobytes per second), for the window's progress displays.
class ContentDownloadEvent : public wxEvent
{
public:
    ContentDownloadEvent(wxEventType type, int id, bool active, int progress, int rate);

    wxEvent* Clone() const override { return new ContentDownloadEvent(*this); }

    bool IsActive() const { return m_active; }
    int GetProgress() const { return m_progress; }
    int GetRate() const { return m_rate; }

private:
    bool m_active;
    int m_progress;
    int m_rate;
};
