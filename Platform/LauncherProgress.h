#pragma once

#include <memory>
#include <string>
#include <vector>

// A progress bar over the application's icon in the dock or task bar.
namespace Platform {

class LauncherProgress {
public:
    virtual ~LauncherProgress() = default;
    // The bar's filled fraction, 0 to 1.
    virtual void setProgress(double fraction) = 0;
    // 0 hides the bar; any other state shows it.
    virtual void setState(int state) = 0;
};

// The launcher-entry protocol on the session bus, which the docks and task
// managers of the Linux desktops show as a bar over the application's icon.
// Without a session bus a warning is logged once and nothing is shown.
// `desktopId` names the application's desktop entry ("vornplayer.desktop").
std::unique_ptr<LauncherProgress> createLauncherProgress(const std::string& desktopId);

// The busctl arguments (without the program) of one launcher-entry update.
// The protocol has no indeterminate bar: a shown bar always has a fraction.
std::vector<std::string> launcherUpdateArguments(const std::string& desktopId, double fraction, bool visible);

} // namespace Platform
