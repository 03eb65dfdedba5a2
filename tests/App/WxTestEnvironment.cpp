// Starts the toolkit once for the whole test executable, so that window tests
// can create frames, dialogs and controls on the display the test run has.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

namespace {

// A failed toolkit assertion would otherwise open a message box and hang the
// run; here it fails the current test with the assertion's text.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "toolkit assertion in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}

class WxTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (wxTheApp != nullptr)
            return;  // another part of this executable started the toolkit already
        wxApp::SetInstance(new wxApp);
        int argc = 1;
        static char name[] = "app_tests";
        char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            // A failed environment would only mark the tests skipped; this is a failure.
            std::fprintf(stderr, "app_tests: the toolkit could not start; is there a display?\n");
            std::exit(EXIT_FAILURE);
        }
        m_started = true;
        wxSetAssertHandler(FailOnAssert);
    }

    void TearDown() override
    {
        if (m_started)
            wxEntryCleanup();
    }

private:
    bool m_started = false;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

}  // namespace
