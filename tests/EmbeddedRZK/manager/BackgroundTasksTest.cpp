// The initialisation and update tasks bringing a library to life against
// the service stand-in, as the application does: configure, activate, wait.
#include "HeldCatalogue.h"
#include "ManagerTestSupport.h"
#include "TaskRecorder.h"

#include "files/Download.h"
#include "files/DownloadResumeInfo.h"
#include "item/ContentItem.h"
#include "item/ContentItemChange.h"
#include "manager/UserAction.h"
#include "net/NetworkSettings.h"
#include "manager/Translations.h"
#include "support/Polling.h"
#include "support/SmallDisk.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/Data/Session.h>
#include <Poco/Delegate.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using Zida::ContentItemChange;
using Zida::ContentManager;
using Zida::UserAction;

namespace {

// What a manager publishes, from whichever thread it comes.
class Published {
public:
    explicit Published(ContentManager& manager) : manager(manager)
    {
        manager.statusChanged += Poco::delegate(this, &Published::onStatus);
        manager.cloudStatusChanged += Poco::delegate(this, &Published::onCloudStatus);
        manager.userActionRequired += Poco::delegate(this, &Published::onAction);
        manager.itemChanged += Poco::delegate(this, &Published::onChange);
    }

    ~Published()
    {
        manager.statusChanged -= Poco::delegate(this, &Published::onStatus);
        manager.cloudStatusChanged -= Poco::delegate(this, &Published::onCloudStatus);
        manager.userActionRequired -= Poco::delegate(this, &Published::onAction);
        manager.itemChanged -= Poco::delegate(this, &Published::onChange);
    }

    std::vector<int> statuses() const { return copy(statusLog); }
    std::vector<int> cloudStatuses() const { return copy(cloudLog); }
    std::vector<UserAction> actions() const { return copy(actionLog); }
    std::vector<ContentItemChange::ChangeType> changeTypes() const { return copy(changeLog); }

private:
    template <typename T> std::vector<T> copy(const std::vector<T>& log) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    void onStatus(const void*, const ContentManager::Status& status) { add(statusLog, int(status)); }
    void onCloudStatus(const void*, const ContentManager::CloudStatus& status) { add(cloudLog, int(status)); }
    void onAction(const void*, const UserAction& action) { add(actionLog, action); }
    void onChange(const void*, const ContentItemChange& change) { add(changeLog, change.type); }
    template <typename T> void add(std::vector<T>& log, const T& value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(value);
    }

    ContentManager& manager;
    mutable std::mutex mutex;
    std::vector<int> statusLog;
    std::vector<int> cloudLog;
    std::vector<UserAction> actionLog;
    std::vector<ContentItemChange::ChangeType> changeLog;
};

class LibraryStart : public ::testing::Test {
protected:
    LibraryStart() { configure(*fixture.manager); }

    void configure(ContentManager& manager)
    {
        manager.setStatusPath(fixture.statusPath());
        manager.setContentPath(fixture.dir.file("Content"));
        manager.setServiceURL(standIn.baseURL());
        manager.setTokenURL(standIn.tokenURL());
    }

    ContentManager& manager() { return *fixture.manager; }

    // The account as an earlier run of the program left it after signing in.
    void storeAccountOfAnEarlierRun()
    {
        {
            ContentManager earlier;
            configure(earlier);
            earlier.initDataBase();
            earlier.setStatus(ContentManager::Ready);
            const VornTest::ServiceAccount account = standIn.accountCopy();
            earlier.setUserCredentials(account.user, account.password);
        }
        standIn.clearLog();
    }

    // Starts the library and waits until its tasks have ended.
    void start()
    {
        manager().activate();
        manager().waitForTasks();
    }

    std::size_t requestsOf(const std::string& operation) const
    {
        const auto requests = standIn.requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
            [&](const VornTest::StandInRequest& request) { return request.path == "/api2/" + operation + ".json"; }));
    }

    int storedSubscriptions()
    {
        Poco::Data::Session session(manager().getSession());
        return VornTest::rowCount(session, "Subscriptions");
    }

    static std::vector<UserAction::ActionType> typesOf(const std::vector<UserAction>& actions)
    {
        std::vector<UserAction::ActionType> types;
        for (const UserAction& action : actions)
            types.push_back(action.type);
        return types;
    }

    VornTest::ServiceStandIn standIn;
    VornTest::ManagerFixture fixture;
    Published published{*fixture.manager};
    VornTest::TaskRecorder tasks{*fixture.manager};
};

TEST_F(LibraryStart, aFirstStartWithoutAccountIsReadyAndAsksForASignIn)
{
    start();
    EXPECT_EQ(published.statuses(), (std::vector<int>{2, 4, 3, 4}));
    EXPECT_TRUE(published.cloudStatuses().empty());
    EXPECT_EQ(typesOf(published.actions()), std::vector<UserAction::ActionType>{UserAction::SignInRequired});
    EXPECT_TRUE(standIn.requests().empty());
    EXPECT_TRUE(Poco::File(fixture.dir.file("Content")).isDirectory());
    EXPECT_EQ(tasks.finishedCount(ContentManager::TASK_INIT), 1u);
    EXPECT_EQ(tasks.finishedCount(ContentManager::TASK_UPDATE), 1u);
}

TEST_F(LibraryStart, aStoredAccountIsSignedInAndItsCatalogueAndSubscriptionsLoaded)
{
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(3, standIn.rootURL() + "pictures/");
    });
    storeAccountOfAnEarlierRun();
    start();
    EXPECT_FALSE(tasks.waitFor(ContentManager::TASK_UPDATE).failed);
    EXPECT_EQ(published.statuses(), (std::vector<int>{2, 4, 3, 4}));
    EXPECT_EQ(published.cloudStatuses(), (std::vector<int>{2, 3}));
    EXPECT_NE(manager().findItemByProjectId(standIn.accountCopy().content.front().record->getValue<int>("ProjectID")),
        nullptr);
    EXPECT_EQ(storedSubscriptions(), static_cast<int>(standIn.accountCopy().subscriptions->size()));
    EXPECT_GT(storedSubscriptions(), 0);
    // The items the load added reached the listeners as list resets only.
    for (ContentItemChange::ChangeType type : published.changeTypes())
        EXPECT_EQ(type, ContentItemChange::ListReset);
}

TEST_F(LibraryStart, anUnreachableServiceIsAServiceErrorAndTheLibraryStaysUsable)
{
    storeAccountOfAnEarlierRun();
    standIn.failOperation("check_version", VornTest::standInReply(503, "{}"));
    start();
    const auto update = tasks.waitFor(ContentManager::TASK_UPDATE);
    EXPECT_TRUE(update.failed);
    EXPECT_EQ(typesOf(published.actions()), std::vector<UserAction::ActionType>{UserAction::ServiceError});
    EXPECT_EQ(manager().status(), ContentManager::Ready);
    EXPECT_EQ(manager().cloudStatus(), ContentManager::CloudOffline);
}

TEST_F(LibraryStart, aPendingActionTokenIsRedeemedAnonymouslyWithoutAccount)
{
    manager().activateActionToken("GIFT01");
    start();
    EXPECT_EQ(requestsOf("activate_action_token"), 1u);
    EXPECT_FALSE(manager().hasPendingActionTokens());
    EXPECT_EQ(manager().status(), ContentManager::Ready);
    EXPECT_EQ(manager().cloudStatus(), ContentManager::CloudUnavailable);
}

// Nobody is left waiting at "Initializing..." for a library that cannot open.
TEST_F(LibraryStart, anInitialisationThatFailsEndsReadyWithItsReason)
{
    // A file where the status folder should be.
    Poco::File(fixture.dir.path()).createDirectories();
    fixture.dir.write("Status", "not a folder");
    start();
    EXPECT_EQ(published.statuses(), (std::vector<int>{2, 4}));
    const auto actions = published.actions();
    ASSERT_EQ(typesOf(actions), std::vector<UserAction::ActionType>{UserAction::CatalogueUnavailable});
    EXPECT_FALSE(actions[0].message.empty());
    EXPECT_EQ(tasks.finishedCount(ContentManager::TASK_UPDATE), 0u);
    EXPECT_TRUE(tasks.waitFor(ContentManager::TASK_INIT).failed);
}

// --- a damaged catalogue ---------------------------------------------------------

struct Damage {
    const char* name;
    // Puts the damage where the sound catalogue was.
    void (*place)(const std::string& path, const std::string& sound);
    // What the user is told is wrong with the file.
    const char* wrong;
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What lies at the path, to compare the copy set aside with: a folder, or
// the file's bytes.
std::string contentAt(const std::string& path)
{
    return Poco::File(path).isDirectory() ? std::string("a folder") : VornTest::readFile(path);
}

class DamagedCatalogueStart : public LibraryStart, public ::testing::WithParamInterface<Damage> {
protected:
    std::string cataloguePath() const { return fixture.statusPath() + "/content.db"; }

    // An earlier run signed in and loaded the account's catalogue; the
    // content id of its first item.
    std::string loadCatalogueInAnEarlierRun()
    {
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account = VornTest::ServiceAccount::sample(3, standIn.rootURL() + "pictures/");
        });
        storeAccountOfAnEarlierRun();
        ContentManager earlier;
        configure(earlier);
        earlier.activate();
        earlier.waitForTasks();
        const Zida::ContentItem* first = earlier.findItemByProjectId(1);
        return first ? first->ContentId : std::string();
    }

    // What a download of the item left in the content folder when the
    // program ended: three megabytes to load, nothing loaded yet.
    std::string unfinishedDownload(const std::string& contentId)
    {
        Zida::DownloadResumeInfo info;
        info.chunkSize = Zida::Download::DEFAULT_CHUNK_SIZE;
        info.totalSize = 3 * 1000 * 1000;
        info.uri = "http://127.0.0.1:9/files/first.vornhd";
        info.contentId = contentId;
        info.chunks = Zida::buildChunkTable(info.totalSize, info.chunkSize);
        return fixture.dir.write("Content/first.vornhd.dlcache", info.encode());
    }
};

TEST_P(DamagedCatalogueStart, isSetAsideAndItsItemsFilesAndDownloadsComeBack)
{
    const std::string contentId = loadCatalogueInAnEarlierRun();
    ASSERT_FALSE(contentId.empty());
    const std::string download = unfinishedDownload(contentId);
    const std::string film = fixture.dir.write("Content/Film.mp4", "film");
    const std::string sound = VornTest::readFile(cataloguePath());
    Poco::File(cataloguePath()).remove();
    GetParam().place(cataloguePath(), sound);
    const std::string damaged = contentAt(cataloguePath());

    start();

    // Ready, told in plain words what was wrong with which file, with the
    // damaged file kept aside.
    EXPECT_EQ(published.statuses(), (std::vector<int>{2, 4, 3, 4}));
    const auto actions = published.actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0].type, UserAction::CatalogueRebuilt);
    EXPECT_NE(actions[0].message.find(cataloguePath() + " cannot be used: " + GetParam().wrong + "."), std::string::npos)
        << actions[0].message;
    EXPECT_NE(actions[0].message.find(actions[0].url), std::string::npos) << actions[0].message;
    EXPECT_EQ(actions[0].url.rfind(cataloguePath() + ".damaged-", 0), 0u) << actions[0].url;
    EXPECT_EQ(contentAt(actions[0].url), damaged);
    EXPECT_FALSE(tasks.waitFor(ContentManager::TASK_INIT).failed);
    // The local file is in the new catalogue at once.
    EXPECT_NE(manager().findItem(film), nullptr);

    // The account went with the damaged file: once signed in again, its
    // items come back from the service, the unfinished download with them.
    const VornTest::ServiceAccount account = standIn.accountCopy();
    manager().setUserCredentials(account.user, account.password);
    manager().update(true);
    manager().waitForTasks();
    const Zida::ContentItem* first = manager().findItemByID(contentId);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->download.load());
    EXPECT_EQ(first->download.load()->getDataFilePath(), download);
    EXPECT_TRUE(Poco::File(download).exists());
    EXPECT_NE(manager().findItem(film), nullptr);
}

// The user is told in the user's language, the reason too.
TEST_F(LibraryStart, aDamagedCatalogueIsToldInTheUsersLanguage)
{
    storeAccountOfAnEarlierRun();
    const std::string catalogue = manager().catalogueFile();
    writeBytes(catalogue, "");
    fixture.dir.write("Resources/rzk-de.mo", VornTest::readFile(std::string(VORN_TEST_CATALOGUES) + "/rzk-little.mo"));
    manager().setResourcePath(fixture.dir.file("Resources"));
    manager().setLanguage("de");
    const Zida::UserAction told = manager().damagedCatalogue();
    Zida::Translations::defaultTranslations()->abort();
    Zida::NetworkSettings::defaultSettings().setAcceptLanguage("");
    EXPECT_EQ(told.message, "Der Katalog der Bibliothek " + catalogue + " kann nicht verwendet werden: die Datei ist "
                            "leer. Er wurde nach " + told.url + " verschoben, und ein neuer wird angelegt.");
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCatalogueStart, ::testing::Values(
    Damage{"Truncated", [](const std::string& path, const std::string& sound) {
        writeBytes(path, sound.substr(0, sound.size() / 2));
    }, "it was damaged and could not be read"},
    Damage{"Garbage", [](const std::string& path, const std::string& sound) {
        std::string garbage(sound.size(), '\0');
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 7919u + 13u) % 251u);
        writeBytes(path, garbage);
    }, "it was damaged and could not be read"},
    // A full disk leaves a file without a byte: SQLite would take it for a
    // new catalogue, and the account would be gone without a word.
    Damage{"Empty", [](const std::string& path, const std::string&) { writeBytes(path, ""); }, "the file is empty"},
    // SQLite cannot open a folder, and tries again and again until its
    // connection timeout ends.
    Damage{"Folder", [](const std::string& path, const std::string&) {
        Poco::File(path + "/inside").createDirectories();
    }, "it is a folder, not a file"},
    // Another program's database, kept as it was rather than given the
    // catalogue's tables.
    Damage{"Foreign", [](const std::string& path, const std::string&) {
        Poco::Data::Session other("SQLite", path);
        other << "CREATE TABLE Notes (id INTEGER PRIMARY KEY, text TEXT)", Poco::Data::Keywords::now;
        other << "INSERT INTO Notes (text) VALUES ('kept')", Poco::Data::Keywords::now;
    }, "it holds another program's database, not the library's"}),
    [](const auto& info) { return std::string(info.param.name); });

// A catalogue folder this user may not write is an error that names it:
// SQLite would open the catalogue for reading without a word, and the first
// write would fail long after the start. The library then runs on an empty
// catalogue of its own rather than trying to open the file again at every
// later use.
TEST_F(LibraryStart, aCatalogueFolderThatCannotBeWrittenIsNamedOnceAndTheLibraryRunsWithoutIt)
{
    VornTest::SmallDisk readOnly(fixture.statusPath(), 1024 * 1024, VornTest::SmallDisk::ReadOnly);
    if (!readOnly.mounted())
        GTEST_SKIP() << readOnly.whyNot();
    std::string error;
    try {
        manager().damagedCatalogue();
    } catch (const Poco::Exception& failure) {
        error = failure.displayText();
    }
    EXPECT_NE(error.find("The folder " + Poco::Path::forDirectory(fixture.statusPath()).toString()
                         + " of the library's catalogue may not be written by this user"),
              std::string::npos)
        << error;
    Poco::Data::Session session(manager().getSession());
    EXPECT_EQ(VornTest::rowCount(session, "Items"), 0);
}

// A catalogue of another user, readable by its owner alone, is called one
// that cannot be read: that it may not be written says too little. As root,
// whom no file mode stops, this thread checks files as "nobody".
TEST_F(LibraryStart, aCatalogueThatCannotBeReadIsCalledSo)
{
    storeAccountOfAnEarlierRun();
    const std::string catalogue = manager().catalogueFile();
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        // Only the catalogue is another user's: its folder and the test's
        // folder above it are nobody's.
        ASSERT_EQ(0, ::chown(fixture.dir.path().c_str(), nobody, nobody));
        ASSERT_EQ(0, ::chown(fixture.statusPath().c_str(), nobody, nobody));
        ASSERT_EQ(0, ::chmod(catalogue.c_str(), 0600));
        ::setfsgid(nobody);
        ::setfsuid(nobody);
    } else {
        ASSERT_EQ(0, ::chmod(catalogue.c_str(), 0));
    }
    std::string error;
    try {
        manager().damagedCatalogue();
    } catch (const Poco::Exception& failure) {
        error = failure.displayText();
    }
    if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    EXPECT_NE(error.find("The library's catalogue " + catalogue + " may not be read by this user"), std::string::npos)
        << error;
    EXPECT_EQ(error.find("written"), std::string::npos) << error;
}

// --- later updates -------------------------------------------------------------

class LaterUpdate : public LibraryStart {
protected:
    void SetUp() override
    {
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account = VornTest::ServiceAccount::sample(2, standIn.rootURL() + "pictures/");
        });
        storeAccountOfAnEarlierRun();
        start();
        ASSERT_GT(storedSubscriptions(), 0);
        standIn.clearLog();
    }

    void updateAndWait(bool fullReload)
    {
        manager().update(fullReload);
        manager().waitForTasks();
    }
};

TEST_F(LaterUpdate, anEmptySubscriptionListEmptiesTheTable)
{
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.subscriptions = new Poco::JSON::Array; });
    updateAndWait(false);
    EXPECT_EQ(storedSubscriptions(), 0);
}

TEST_F(LaterUpdate, anUnreadableSubscriptionReplyKeepsTheStoredOnes)
{
    const int before = storedSubscriptions();
    standIn.failOperation("subscriptions", VornTest::standInReply(200, "[1, 2]"));
    updateAndWait(false);
    EXPECT_TRUE(tasks.waitFor(ContentManager::TASK_UPDATE).failed);
    EXPECT_EQ(storedSubscriptions(), before);
    EXPECT_EQ(manager().status(), ContentManager::Ready);
}

class HeldCatalogueUpdate : public LaterUpdate, public ::testing::WithParamInterface<VornTest::HoldCase> {
protected:
    bool told(UserAction::ActionType type) const
    {
        const std::vector<UserAction> actions = published.actions();
        return std::any_of(actions.begin(), actions.end(), [&](const UserAction& action) { return action.type == type; });
    }
};

TEST_P(HeldCatalogueUpdate, isToldNamingTheCatalogueAndCompletesOnceItIsLetGo)
{
    VornTest::HeldCatalogue held(fixture.catalogue(), GetParam().hold);
    ASSERT_TRUE(held.held());
    manager().update(false);
    // Well below the minute of SQLite's busy wait.
    ASSERT_TRUE(VornTest::waitUntil([&] { return told(UserAction::CatalogueLocked); }, 30));
    const std::vector<UserAction> actions = published.actions();
    const auto locked = std::find_if(actions.begin(), actions.end(),
        [](const UserAction& action) { return action.type == UserAction::CatalogueLocked; });
    EXPECT_EQ(locked->url, fixture.catalogue());
    EXPECT_EQ(manager().status(), ContentManager::Updating);
    EXPECT_TRUE(held.held());

    held.release();
    manager().waitForTasks();
    EXPECT_FALSE(tasks.waitFor(ContentManager::TASK_UPDATE).failed);
    EXPECT_FALSE(told(UserAction::ServiceError));
    EXPECT_EQ(manager().status(), ContentManager::Ready);
    EXPECT_GT(requestsOf("content"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldCatalogueUpdate, ::testing::ValuesIn(VornTest::holdCases()),
                         VornTest::holdCaseName);

TEST_F(LaterUpdate, anUpdateRunsOnlyFromReady)
{
    manager().setStatus(ContentManager::Updating);
    manager().update(true);
    manager().waitForTasks();
    EXPECT_TRUE(standIn.requests().empty());
    manager().setStatus(ContentManager::Ready);
    updateAndWait(true);
    EXPECT_GT(requestsOf("content"), 0u);
    EXPECT_EQ(manager().status(), ContentManager::Ready);
}

// An import, a redemption or a purchase asks for an update when one may
// already run that has read the folder and the catalogue before it.
TEST_F(LaterUpdate, anUpdateAskedForWhileOneRunsFollowsItAndFindsWhatArrivedMeanwhile)
{
    standIn.holdOperation("content");
    manager().update(false);
    // The running update has scanned the folder and waits for the catalogue.
    ASSERT_TRUE(VornTest::waitUntil([&] { return standIn.heldReplies() == 1; }, 30));
    const std::string film = fixture.dir.write("Content/Arrived.mp4", "film");
    manager().update(false);
    manager().update(true);
    standIn.releaseOperation("content");
    manager().waitForTasks();

    EXPECT_NE(manager().findItem(film), nullptr);
    std::vector<std::string> loads;
    for (const VornTest::StandInRequest& request : standIn.requests()) {
        if (request.path == "/api2/content.json")
            loads.push_back(request.target + request.body);
    }
    ASSERT_EQ(loads.size(), 2u) << "one update follows, for both calls";
    EXPECT_EQ(loads[0].find("1970"), std::string::npos) << "the changes since the last load: " << loads[0];
    EXPECT_NE(loads[1].find("1970"), std::string::npos) << "the whole catalogue, as the second call asked: " << loads[1];
    EXPECT_EQ(manager().status(), ContentManager::Ready);
}

TEST_F(LaterUpdate, anActionTokenHandedInWhileReadyStartsAnUpdateThatActivatesIt)
{
    manager().activateActionToken("GIFT01");
    manager().waitForTasks();
    EXPECT_EQ(requestsOf("activate_action_token"), 1u);
    EXPECT_GT(requestsOf("content"), 0u);
}

// However an update fails, after the service's connection or while it
// answers, the user is asked to retry it, with the failure's reason.
struct UpdateFailure {
    const char* name;
    const char* operation;
    VornTest::StandInReply reply;
    const char* reason;
};

void PrintTo(const UpdateFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class FailedUpdate : public LaterUpdate, public testing::WithParamInterface<UpdateFailure> {};

TEST_P(FailedUpdate, isAServiceErrorWithItsReason)
{
    const std::size_t before = published.actions().size();
    standIn.failOperation(GetParam().operation, GetParam().reply);
    updateAndWait(false);
    EXPECT_TRUE(tasks.waitFor(ContentManager::TASK_UPDATE).failed);
    const std::vector<UserAction> actions = published.actions();
    ASSERT_EQ(actions.size(), before + 1);
    EXPECT_EQ(actions.back().type, UserAction::ServiceError);
    EXPECT_NE(actions.back().message.find(GetParam().reason), std::string::npos) << actions.back().message;
    EXPECT_EQ(manager().status(), ContentManager::Ready);
}

INSTANTIATE_TEST_SUITE_P(
    LaterUpdate, FailedUpdate,
    testing::Values(
        UpdateFailure{"ServerErrorPage", "content", VornTest::standInReply(500, "<html>Down</html>", "text/html"),
                      "Internal Server Error"},
        UpdateFailure{"ServiceMessage", "content",
                      VornTest::ServiceStandIn::serviceError(500, "The catalogue is being rebuilt"),
                      "The catalogue is being rebuilt"},
        UpdateFailure{"UnreadableSubscriptions", "subscriptions", VornTest::standInReply(200, "[1, 2]"),
                      "Subscription that is no object"}),
    [](const testing::TestParamInfo<UpdateFailure>& info) { return std::string(info.param.name); });

// Updates one after the other: one that finds no answer (a proxy switched on
// that is not there) leaves the service out of reach until an update gets
// through; the service's own error is an answer. The account keeps its
// cloud status and its items all along.
TEST_F(LaterUpdate, theServiceIsOutOfReachOnlyWhileAnUpdateFindsNoAnswer)
{
    Zida::NetworkSettings& network = Zida::NetworkSettings::defaultSettings();
    const Poco::UInt16 noProxy = VornTest::ServiceStandIn::deadPort();
    const int projectId = standIn.accountCopy().content.front().record->getValue<int>("ProjectID");
    const struct {
        const char* name;
        bool proxyNotThere;
        bool serviceError;
        bool outOfReach;
    } steps[] = {
        {"a proxy that is not there", true, false, true},
        {"the service's error page", false, true, false},
        {"a proxy that is not there again", true, false, true},
        {"an update that gets through", false, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        network.setProxy(step.proxyNotThere, "127.0.0.1", noProxy, "", "");
        if (step.serviceError)
            standIn.failOperation("content", VornTest::standInReply(500, "<html>Down</html>", "text/html"));
        updateAndWait(false);
        network.setProxy(false, "", 80, "", "");
        standIn.clearFailures();
        EXPECT_EQ(manager().serviceOutOfReach(), step.outOfReach);
        EXPECT_EQ(manager().status(), ContentManager::Ready);
        EXPECT_EQ(manager().cloudStatus(), ContentManager::CloudAvailable);
        EXPECT_NE(manager().findItemByProjectId(projectId), nullptr);
    }
}

} // namespace
