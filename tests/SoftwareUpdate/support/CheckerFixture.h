#pragma once

#include "SUUpdateChecker.h"

#include "SoftwareUpdate/support/UpdateServer.h"
#include "SoftwareUpdate/support/UpdaterTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace SUTest {

// A checker whose settings point at a local update server, with a fresh
// configuration store and the fake system layer.
class CheckerFixture : public ::testing::Test {
protected:
    CheckerFixture();
    ~CheckerFixture() override;

    // Settings of a checker made by makeChecker; tests change them first.
    std::map<std::string, std::string> settings;
    // Written after them as it stands.
    std::string rawSettings;
    // Folder of the settings file: dir/Resources.
    std::string settingsFolder() const;

    void makeChecker(bool install = false);
    // Serves the document at /info.xml and the package at packagePath.
    void serve(const std::string& version, const std::string& signature, const Reply& packageReply,
               const std::string& packagePath = "/files/update.deb");
    void serveSigned(const std::string& version = "2.0");
    // Runs a forced check and waits until it ended and every event arrived.
    void runCheck(bool force = true);
    // Waits until the checker has the status and its events were delivered.
    bool reach(SUUpdateChecker::UpdateStatus status);
    std::string description() const;

    VornTest::TempDir dir;
    ScopedConfig config;
    UpdateServer server;
    ScopedFakeSystem fake;
    std::string package;
    std::unique_ptr<SUUpdateChecker> checker;
    EventLog log;
};

// Bytes of a package: four full blocks and a bit.
std::string packageBytes(std::size_t size = 4 * 65536 + 1000);

} // namespace SUTest
