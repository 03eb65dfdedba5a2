/*
 * Takes over GLib's "GStreamer" log domain while an object lives, counting its critical messages
 * and keeping the first one's text under a lock.
 */
#include "GStreamerCriticals.h"

namespace MediaTest {

GStreamerCriticals::GStreamerCriticals(bool warningsToo)
    : m_handler(g_log_set_handler(
          "GStreamer",
          GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | (warningsToo ? G_LOG_LEVEL_WARNING : 0)),
          &GStreamerCriticals::Log, this))
{
}

GStreamerCriticals::~GStreamerCriticals()
{
    g_log_remove_handler("GStreamer", m_handler);
}

std::string GStreamerCriticals::first() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_first;
}

void GStreamerCriticals::Log(const gchar*, GLogLevelFlags, const gchar* message, gpointer self)
{
    auto* criticals = static_cast<GStreamerCriticals*>(self);
    std::lock_guard<std::mutex> lock(criticals->m_lock);
    // Only the first message finds the count at zero, so later ones never replace its text.
    if (criticals->m_count++ == 0)
        criticals->m_first = message;
}

} // namespace MediaTest
