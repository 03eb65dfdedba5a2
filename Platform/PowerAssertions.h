#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Keeping the computer awake while downloads or playback run.
namespace Platform {

enum class PowerAssertionType {
    PreventIdleSystemSleep,  // the display may go dark, the system stays up
    PreventIdleDisplaySleep, // neither the display nor the system go idle
};

// The system's power-management assertions, each held until released.
class PowerAssertions {
public:
    virtual ~PowerAssertions() = default;
    // Takes an assertion named for the user; true with its id when the
    // system granted it.
    virtual bool create(PowerAssertionType type, const std::string& name, std::uint32_t& id) = 0;
    // Gives the assertion back; true when the system confirmed it was held
    // until now. The id is forgotten either way.
    virtual bool release(std::uint32_t id) = 0;
};

// systemd-logind inhibitor locks. Each lock is held by a systemd-inhibit
// process that runs until its standard input closes, so a crash of this
// process releases it too. Where logind cannot be reached (no system bus, no
// systemd-inhibit) a warning is logged once and assertions are granted
// without effect: nothing on such a system puts it to sleep through logind.
PowerAssertions& systemPowerAssertions();

// The same over the systemd-inhibit found at `program` (a path, or a name
// looked up in PATH).
std::unique_ptr<PowerAssertions> createInhibitorLocks(const std::string& program);

// The systemd-inhibit arguments (without the program) for one lock.
std::vector<std::string> inhibitArguments(PowerAssertionType type, const std::string& name);

} // namespace Platform
