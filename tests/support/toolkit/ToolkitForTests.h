#pragma once

#include <wx/string.h>

namespace VornTest {

// Starts the toolkit once for a test program on the display the test run
// has (scripts/test provides a virtual one): a failed toolkit assertion fails
// the running test instead of opening a message box, logged messages go to
// standard error, and the PNG, JPEG and GIF readers are registered. A toolkit
// that cannot start ends the program with a failure; a skipped test run
// would hide it. Returns false when the toolkit was already running.
bool startToolkitForTests(const char* programName);

// Ends what startToolkitForTests started.
void stopToolkitForTests();

// The toolkit's assertion handler of the tests: a failed toolkit assertion
// fails the running test instead of opening a message box.
void failTestOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                             const wxString& message);

} // namespace VornTest
