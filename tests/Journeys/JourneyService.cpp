#include "JourneyService.h"

#include "FreshProfile.h"
#include "JourneyProcess.h"

#include "support/SampleLibrary.h"
#include "support/TempDir.h"
#include "support/service/ServiceCatalogue.h"

#include <Poco/String.h>

#include <mutex>

namespace VornJourney {

namespace {

std::string builtVersion()
{
    const std::string text = VornTest::readFile(VORN_PLAYER_VERSION_FILE);
    return Poco::trim(text.substr(0, text.find('\n')));
}

} // namespace

bool JourneyService::sampleLibraryMade()
{
    static std::once_flag once;
    static bool made = false;
    // Made once per test process; a false result is kept too, so later callers do not try again.
    std::call_once(once, [] { made = VornTest::makeSampleLibrary(); });
    return made;
}

std::string JourneyService::sampleFile(const std::string& name)
{
    return VornTest::sampleLibraryFolder() + "/" + name;
}

JourneyService::JourneyService()
{
    if (!sampleLibraryMade())
        return;
    const std::string version = builtVersion();
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        // This replaces the whole account, so it comes before the catalogue and the settings
        // below, which it would wipe.
        account = VornTest::ServiceAccount::sample(0, standIn.rootURL());
        VornTest::addCatalogue(account, sampleFile("catalogue.json"), standIn.rootURL());
        // Unread news would open a window of their own at every start.
        account.news = new Poco::JSON::Array;
        account.requireAuthorization = true;
        account.offeredAppVersion = version;
    });
}

std::string JourneyService::projectServing(const std::string& file) const
{
    // The slash makes the whole file name count: "Pattern.vornmobile" does not match a path ending
    // in "/Test Pattern.vornmobile".
    for (const auto& [project, download] : standIn.accountCopy().downloads)
        if (Poco::endsWith(download.file, "/" + file))
            return project;
    return std::string();
}

std::map<std::string, std::string> JourneyService::environment() const
{
    return {{"VORN_CONTENT_URL", standIn.baseURL()},
            {"VORN_TOKEN_URL", standIn.tokenURL()},
            {"VORN_UPDATE_URL", standIn.url("update/VornPlayer.xml")}};
}

std::string JourneyService::signIn(const FreshProfile& profile) const
{
    const VornTest::ServiceAccount account = standIn.accountCopy();
    JourneyProcess signIn(VORN_SAMPLE_SIGN_IN,
                          {profile.dataFolder(), standIn.baseURL(), standIn.tokenURL(), account.user, account.password},
                          profile.environment(), profile.outside("sign-in.log"));
    // On a timeout the helper is still running; signIn's destructor kills it on return.
    if (!signIn.waitForExit(120))
        return "vorn-sample-sign-in did not end";
    return signIn.exitStatus() == 0 ? std::string() : signIn.ending() + ": " + signIn.log();
}

} // namespace VornJourney
