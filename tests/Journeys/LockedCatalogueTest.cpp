// A catalogue another program holds locked when the program starts: the
// person is told at once, the window closes whenever it is asked to, and
// the library opens as soon as the other program lets go.

#include "Journey.h"

#include "support/Polling.h"

#include <gtest/gtest.h>

#include <Poco/String.h>

#include <memory>

#include <sqlite3.h>

namespace {

using namespace VornJourney;

// Well below the minute SQLite's busy wait kept the library initialising,
// and generous for a start on a busy machine.
constexpr int toldWithin = 30;
constexpr int closedWithin = 20;

// The other program: this test process, holding an exclusive transaction
// on the catalogue, as a database tool does that has it open for writing.
class HeldCatalogue {
public:
    explicit HeldCatalogue(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(m_connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            m_held = true;
    }
    ~HeldCatalogue() { release(); }
    HeldCatalogue(const HeldCatalogue&) = delete;
    HeldCatalogue& operator=(const HeldCatalogue&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
        sqlite3_close(m_connection);
        m_connection = nullptr;
    }

private:
    sqlite3* m_connection = nullptr;
    bool m_held = false;
};

bool isErrorTitle(const std::string& title)
{
    return Poco::endsWith(title, std::string("Error"));
}

class LockedCatalogue : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JourneyService::sampleLibraryMade());
        ASSERT_EQ("", journey.service.signIn(journey.profile));
        held = std::make_unique<HeldCatalogue>(journey.profile.catalogueDatabase());
        ASSERT_TRUE(held->held()) << "the test could not lock " << journey.profile.catalogueDatabase();
        journey.program = journey.start();
        window = journey.waitForMainWindow();
        ASSERT_NE(0u, window) << journey.program->log();
        // Told in the window's info bar, which leaves the window to be
        // closed, rather than in a message that holds it.
        ASSERT_TRUE(VornTest::waitUntil([&] { return journey.showsSignInOffer(window); }, toldWithin))
            << "nothing was told; see " << journey.keepScreen("untold") << "\n" << journey.program->log();
    }

    Journey journey;
    std::unique_ptr<HeldCatalogue> held;
    WindowId window = 0;
};

TEST_F(LockedCatalogue, IsToldAtOnceAndTheLibraryOpensOnceItIsLetGo)
{
    held->release();
    ASSERT_TRUE(journey.waitForLibrary(window)) << journey.keepScreen("no-library") << "\n" << journey.program->log();
    for (WindowId shown : journey.display.windows())
        EXPECT_FALSE(isErrorTitle(journey.display.title(shown))) << journey.keepScreen("error");
    ASSERT_TRUE(journey.quitThroughWindowManager(window)) << journey.keepScreen("no-close");
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
}

TEST_F(LockedCatalogue, TheWindowClosesWhileItIsHeld)
{
    ASSERT_TRUE(journey.input.closeThroughWindowManager(window));
    ASSERT_TRUE(journey.program->waitForExit(closedWithin))
        << "the close did nothing; see " << journey.keepScreen("no-close") << "\n" << journey.program->log();
    EXPECT_EQ(0, journey.program->exitStatus()) << journey.program->ending() << "\n" << journey.program->log();
    EXPECT_TRUE(held->held());
}

} // namespace
