#pragma once

#include <glib.h>

#include <atomic>
#include <mutex>
#include <string>

namespace MediaTest {

// Counts GStreamer's critical messages (failed assertions), and its
// warnings too when asked, for as long as it lives, whichever thread logs
// them.
class GStreamerCriticals {
public:
    explicit GStreamerCriticals(bool warningsToo = false);
    ~GStreamerCriticals();
    GStreamerCriticals(const GStreamerCriticals&) = delete;
    GStreamerCriticals& operator=(const GStreamerCriticals&) = delete;

    int count() const { return m_count; }
    // The first message, to name in a failure.
    std::string first() const;

private:
    static void Log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self);

    guint m_handler;
    mutable std::mutex m_lock;
    std::atomic<int> m_count{0};
    std::string m_first;
};

} // namespace MediaTest
