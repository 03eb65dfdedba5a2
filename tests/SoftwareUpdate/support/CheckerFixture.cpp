/*
 * Sets up an SUUpdateChecker against a local HTTP server and drives it to an end state. A test
 * adjusts the settings, calls makeChecker, publishes a version with serve or serveSigned, and then
 * calls runCheck or reach, which pump events until status and event log agree.
 */
#include "SoftwareUpdate/support/CheckerFixture.h"

#include <Poco/File.h>

namespace SUTest {

std::string packageBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The bytes are the same in each run; for i = 1, 7919 >> 3 is 989, of which the low byte
        // 0xDD is kept.
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    return bytes;
}

CheckerFixture::CheckerFixture() : config(dir.file("config.ini")), package(packageBytes())
{
    Poco::File(settingsFolder()).createDirectories();
    settings = {{"InfoURL", server.url("/info.xml?Component=App")},
                {"AppVersion", "1.9.9.9"},
                {"Key", testKey().publicPkcs1},
                {"LaunchApp", "../bin/vornplayer"}};
}

CheckerFixture::~CheckerFixture()
{
    // The checker's handlers point at log, which is declared after it and would be destroyed
    // first, so the checker goes while log still exists.
    checker.reset();
}

std::string CheckerFixture::settingsFolder() const
{
    return dir.file("Resources");
}

void CheckerFixture::makeChecker(bool install)
{
    // The settings are written out here, so later changes to the maps need another call.
    const std::string path = writeSettings(settingsFolder(), settings, rawSettings);
    checker = std::make_unique<SUUpdateChecker>(wxString::FromUTF8(path), install);
    log.events.clear();
    log.attach(*checker);
}

void CheckerFixture::serve(const std::string& version, const std::string& signature, const Reply& packageReply,
                           const std::string& packagePath)
{
    Reply info;
    info.body = information(version, packagePath, signature);
    server.set("/info.xml", info);
    server.set(packagePath, packageReply);
}

void CheckerFixture::serveSigned(const std::string& version)
{
    Reply reply;
    reply.body = package;
    serve(version, testKey().sign(package), reply);
}

bool CheckerFixture::reach(SUUpdateChecker::UpdateStatus status)
{
    return pumpUntil([&] {
        // The status can change before its event is delivered, so both are awaited.
        return checker->GetStatus() == status && !log.statuses().empty() && log.statuses().back() == status;
    });
}

void CheckerFixture::runCheck(bool force)
{
    checker->Check(force, wxEmptyString);
    const bool ended = pumpUntil([&] {
        const SUUpdateChecker::UpdateStatus status = checker->GetStatus();
        const bool final = status == SUUpdateChecker::Error || status == SUUpdateChecker::LatestInstalled
            || status == SUUpdateChecker::Cancelled || status == SUUpdateChecker::RestartToFinish
            || status == SUUpdateChecker::CheckSkipped;
        return final && !log.statuses().empty() && log.statuses().back() == status;
    });
    // A failure leaves this function but not the calling test.
    ASSERT_TRUE(ended) << "check did not end; status " << checker->GetStatus();
}

std::string CheckerFixture::description() const
{
    return std::string(checker->GetStatusDescription().utf8_str());
}

} // namespace SUTest
