#pragma once

#include <functional>

namespace VornTest {

// How long a test waits for the machine itself before what it checks can
// begin: a display or a window manager starting, a program's window shown,
// a film reaching "playing", a file made by a tool. A machine busy with other
// builds and tests takes many times a quiet one's time for these, so the
// bound is generous: the seconds of tests/support/machine-wait-seconds (which
// own-display reads too), times $VORN_TEST_WAIT_SCALE on a slower machine
// still. A check of the program's own promptness never uses it: it keeps a
// tight deadline of its own and says that it is one.
int machineWaitSeconds();

// Polls the condition until it holds or the time is up (a bound against
// hanging tests, not a timing check); returns whether it held.
bool waitUntil(const std::function<bool()>& condition, int seconds = machineWaitSeconds());

} // namespace VornTest
