/*
 * Shows progress over the application's icon by running busctl for each visible change.
 * setProgress() and setState() store the new value and end in send(), which compares fraction and
 * visibility with the last update that went out, then launches the process and waits for it.
 * launcherUpdateArguments() builds the command line. When busctl cannot be started or reports an
 * error, that is logged and not thrown.
 */
#include "LauncherProgress.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Process.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace Platform {

namespace {

bool sessionBusConfigured()
{
    if (!Poco::Environment::get("DBUS_SESSION_BUS_ADDRESS", "").empty())
        return true;
    const std::string runtime = Poco::Environment::get("XDG_RUNTIME_DIR", "");
    return !runtime.empty() && Poco::File(runtime + "/bus").exists();
}

void warnOnce(const std::string& message)
{
    // One flag serves every message: after the first warning of any kind, later ones are dropped.
    static bool warned = false;
    if (!warned)
        Poco::Logger::get("Platform").warning(message);
    warned = true;
}

class BusLauncherProgress : public LauncherProgress {
public:
    explicit BusLauncherProgress(const std::string& desktopId) : _desktopId(desktopId) {}

    void setProgress(double fraction) override
    {
        // std::clamp lets NaN through and lround has no defined result for it, so a value that is
        // not finite becomes 0; that includes infinity, which does not count as 1.
        _fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
        send();
    }

    void setState(int state) override
    {
        _visible = state != 0;
        send();
    }

private:
    void send()
    {
        // Each update starts a process: repeat nothing the launcher shows already.
        const int shownPermille = static_cast<int>(std::lround(_fraction * 1000));
        // Fractions are compared in thousandths, the precision that is sent: 0.5001 and 0.5004
        // both give 500, so the second starts no process.
        if (_sent && shownPermille == _sentPermille && _visible == _sentVisible)
            return;
        if (!sessionBusConfigured()) {
            warnOnce("No session bus: download progress is not shown over the application's icon");
            return;
        }
        try {
            Poco::ProcessHandle process = Poco::Process::launch(
                "busctl", launcherUpdateArguments(_desktopId, _fraction, _visible), nullptr, nullptr, nullptr);
            if (process.wait() != 0) {
                warnOnce("The launcher progress could not be sent on the session bus");
                return;
            }
        } catch (const Poco::Exception& e) {
            warnOnce("busctl could not be started: " + e.displayText());
            return;
        }
        // Recorded after success alone, so a failed update is tried again at the next call even
        // with the same values.
        _sent = true;
        _sentPermille = shownPermille;
        _sentVisible = _visible;
    }

    std::string _desktopId;
    double _fraction = 0.0;
    bool _visible = false;
    bool _sent = false;
    int _sentPermille = 0;
    bool _sentVisible = false;
};

} // namespace

std::unique_ptr<LauncherProgress> createLauncherProgress(const std::string& desktopId)
{
    return std::make_unique<BusLauncherProgress>(desktopId);
}

std::vector<std::string> launcherUpdateArguments(const std::string& desktopId, double fraction, bool visible)
{
    // The bus wants a decimal point whatever the user's locale says.
    std::ostringstream number;
    number.imbue(std::locale::classic());
    number << std::fixed << std::setprecision(3) << fraction;
    // After the signature come the string and the dictionary: its entry count, 2, then key,
    // variant type and value of each entry. Adding an entry means raising the count.
    return {"--user", "emit", "/com/vornmedia/VornPlayer/LauncherEntry", "com.canonical.Unity.LauncherEntry",
            "Update", "sa{sv}", "application://" + desktopId, "2",
            "progress", "d", number.str(), "progress-visible", "b", visible ? "true" : "false"};
}

} // namespace Platform
