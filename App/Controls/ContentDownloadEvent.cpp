/*
 * Stores the three status values that the event's getters return.
 */
#include "Controls/ContentDownloadEvent.h"

ContentDownloadEvent::ContentDownloadEvent(wxEventType type, int id, bool active, int progress, int rate)
    : wxEvent(id, type), m_active(active), m_progress(progress), m_rate(rate)
{
}
