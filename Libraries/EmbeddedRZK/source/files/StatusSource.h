#pragma once

#include <atomic>
#include <cstdint>

namespace Zida {

// Progress and a cancel flag of a background job, polled by the user
// interface. The job writes the current value and reads the flag; the
// caller does the opposite, so single atomic loads and stores suffice.
class StatusSource {
public:
    // current × 100 / maximum, truncated; 0 when the maximum is 0.
    virtual int progress() const;
    // The job stops at its next check; this does not wait.
    virtual void cancel();

protected:
    StatusSource() = default;
    ~StatusSource() = default;

    bool isCancelled() const { return cancelled.load(); }

    std::atomic<std::uint64_t> current{0};
    std::atomic<std::uint64_t> maximum{100};
    std::atomic<bool> cancelled{false};
};

} // namespace Zida
