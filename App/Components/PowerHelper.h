#pragma once

#include <cstdint>

namespace Platform {
class PowerAssertions;
}

// The process's one power assertion, which keeps the computer from idle
// sleep while a download or a playback runs. The first request decides the
// kind until the assertion is released. Main thread only.
class PowerHelper {
public:
    enum PowerState {
        PowerStateRelease = 0,
        PowerStatePreventSystemSleep = 1,
        PowerStatePreventDisplaySleep = 2,
    };

    // Creates or releases the assertion; other values do nothing.
    static void Update(PowerState state);

    // The system layer the assertion is taken from; null restores the
    // system's own.
    static void SetAssertions(Platform::PowerAssertions* assertions);

private:
    static std::uint32_t _pmAssertionID;
    static bool _pmAssertionActive;
};
