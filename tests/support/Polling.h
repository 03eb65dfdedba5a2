#pragma once

#include <functional>

namespace VornTest {

// Polls the condition until it holds or the time is up (a bound against
// hanging tests, not a timing check); returns whether it held.
bool waitUntil(const std::function<bool()>& condition, int seconds = 60);

} // namespace VornTest
