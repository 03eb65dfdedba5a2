#pragma once

#include "Platform/ApplicationUpdate.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SUUpdateChecker;
class wxDialog;

namespace SUTest {

// Runs the main thread's pending events (the checker's deferred calls)
// until the condition holds; false when it never did.
bool pumpUntil(const std::function<bool()>& condition, int seconds = 60);

// An RSA key pair made for the test run.
struct SigningKey {
    std::string publicPkcs1;   // "-----BEGIN RSA PUBLIC KEY-----"
    std::string publicX509;    // "-----BEGIN PUBLIC KEY-----"
    // Base64 (with line breaks) of the PKCS #1 v1.5 SHA-1 signature of data.
    std::string sign(const std::string& data) const;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
const SigningKey& testKey();
const SigningKey& otherKey();

// Writes "SoftwareUpdate.xml" with the given keys (values are placed as
// element text, or as they stand when the key is "raw").
std::string writeSettings(const std::string& folder, const std::map<std::string, std::string>& values,
                          const std::string& raw = "");

// The update-information document.
std::string information(const std::string& version, const std::string& downloadURL, const std::string& signature,
                        const std::string& rootAttributes = "");

// A fresh configuration store in a file of its own for each test.
class ScopedConfig {
public:
    explicit ScopedConfig(const std::string& path);
    ~ScopedConfig();
    std::string read(const std::string& key) const;
    void write(const std::string& key, const std::string& value);
};

// Takes the place of the system layer: records what would have run.
class FakeUpdateSystem : public Platform::UpdateSystem {
public:
    bool runAsAdministrator(const std::vector<std::string>& command) override;
    bool startNewInstance(const std::string& program, const std::vector<std::string>& arguments) override;
    std::string ownExecutable() override { return executable; }

    bool installSucceeds = true;
    bool launchSucceeds = true;
    std::string executable = "/opt/vorn/bin/vornplayer";

    std::vector<std::vector<std::string>> installs() const;
    std::vector<std::vector<std::string>> launches() const; // program first

private:
    mutable std::mutex mutex;
    std::vector<std::vector<std::string>> installed;
    std::vector<std::vector<std::string>> launched;
};

// Puts a fake system in place for its lifetime.
class ScopedFakeSystem {
public:
    ScopedFakeSystem();
    ~ScopedFakeSystem();
    FakeUpdateSystem& operator*() { return *fake; }
    FakeUpdateSystem* operator->() { return fake.get(); }

private:
    std::shared_ptr<FakeUpdateSystem> fake;
};

// Records the checker's events as (type, integer) in order of delivery.
struct EventLog {
    enum Kind { Status, Progress };
    std::vector<std::pair<Kind, int>> events;
    void attach(SUUpdateChecker& checker);
    std::vector<int> statuses() const;
    std::vector<int> progresses() const;
    bool saw(int status) const;
};

// Answers modal dialogs: message dialogs are recorded and answered with the
// given result; other dialogs are shown.
class DialogRecorder {
public:
    explicit DialogRecorder(int answer = 5100 /* wxID_OK */);
    ~DialogRecorder();
    struct Shown {
        std::string message;
        std::string caption;
        std::string okLabel;
        long style;
    };
    std::vector<Shown> shown;
    int answer;
    struct Hook;
    std::unique_ptr<Hook> hook;
};

} // namespace SUTest
