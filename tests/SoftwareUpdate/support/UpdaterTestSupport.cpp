#include "SoftwareUpdate/support/UpdaterTestSupport.h"

#include "SUUpdateChecker.h"
#include "support/Polling.h"
#include "support/toolkit/ToolkitForTests.h"

#include <Poco/Base64Encoder.h>
#include <Poco/Crypto/EVPPKey.h>
#include <Poco/Crypto/RSADigestEngine.h>
#include <Poco/Crypto/RSAKey.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace SUTest {

bool pumpUntil(const std::function<bool()>& condition, int seconds)
{
    return VornTest::waitUntil([&] {
        // Handlers run here, on the calling thread, before the condition is looked at, so a
        // condition can rely on the events queued so far.
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle(); // deletes windows that were destroyed
        return condition();
    }, seconds);
}

struct SigningKey::Impl {
    Poco::Crypto::RSAKey key{Poco::Crypto::RSAKey::KL_2048, Poco::Crypto::RSAKey::EXP_LARGE};
};

namespace {

SigningKey makeKey()
{
    SigningKey made;
    made.impl = std::make_shared<SigningKey::Impl>();
    std::ostringstream pkcs1;
    // Just a stream for the public half is passed, so the private key is not written.
    made.impl->key.save(&pkcs1);
    made.publicPkcs1 = pkcs1.str();
    std::ostringstream x509;
    // The same public key in the other PEM form, so tests can offer the checker either one.
    Poco::Crypto::EVPPKey(made.impl->key.impl()->getRSA()).save(&x509);
    made.publicX509 = x509.str();
    return made;
}

} // namespace

std::string SigningKey::sign(const std::string& data) const
{
    Poco::Crypto::RSADigestEngine engine(impl->key, Poco::Crypto::RSADigestEngine::DIGEST_SHA1);
    engine.update(data);
    const Poco::DigestEngine::Digest& signature = engine.signature();
    std::ostringstream text;
    Poco::Base64Encoder encoder(text);
    encoder.write(reinterpret_cast<const char*>(signature.data()), static_cast<std::streamsize>(signature.size()));
    // Closing writes out the last group and its padding. A 2048-bit key gives 256 bytes, which is
    // 85 groups of three and one byte over; that byte would be lost without the call.
    encoder.close();
    return text.str();
}

const SigningKey& testKey()
{
    // Generating a key is slow, so it is made at the first call and kept for the run.
    static const SigningKey key = makeKey();
    return key;
}

const SigningKey& otherKey()
{
    // A pair of its own: what it signs does not verify with testKey().
    static const SigningKey key = makeKey();
    return key;
}

std::string writeSettings(const std::string& folder, const std::map<std::string, std::string>& values,
                          const std::string& raw)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoftwareUpdateInfo>\n";
    for (const auto& [key, value] : values) {
        // Values go in unescaped, which is why a CDATA section works as a value; a bare "&" would
        // make the document malformed. The map puts the elements in key order, not in the order of
        // writing.
        xml += "  <" + key + ">" + value + "</" + key + ">\n";
    }
    xml += raw + "</SoftwareUpdateInfo>\n";
    const std::string path = folder + "/SoftwareUpdate.xml";
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // path is returned. The folder must exist already.
    std::ofstream(path, std::ios::binary) << xml;
    return path;
}

std::string information(const std::string& version, const std::string& downloadURL, const std::string& signature,
                        const std::string& rootAttributes)
{
    // rootAttributes follows the element name directly and must bring its own leading space.
    return "<?xml version=\"1.0\"?>\n<SoftwareUpdate" + rootAttributes + ">\n  <AppVersion>" + version
        + "</AppVersion>\n  <DownloadURL>" + downloadURL + "</DownloadURL>\n  <Signature>" + signature
        + "</Signature>\n</SoftwareUpdate>\n";
}

ScopedConfig::ScopedConfig(const std::string& path)
{
    // Set hands back the configuration that was in place, and the caller owns it, hence the
    // delete.
    delete wxConfigBase::Set(new wxFileConfig("SUTests", wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
}

ScopedConfig::~ScopedConfig()
{
    // Deleting the file configuration also writes its unsaved changes; no earlier configuration is
    // put back.
    delete wxConfigBase::Set(nullptr);
}

std::string ScopedConfig::read(const std::string& key) const
{
    return std::string(wxConfigBase::Get()->Read(wxString::FromUTF8(key), wxEmptyString).utf8_str());
}

void ScopedConfig::write(const std::string& key, const std::string& value)
{
    wxConfigBase::Get()->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
}

bool FakeUpdateSystem::runAsAdministrator(const std::vector<std::string>& command)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The command is recorded whichever result the test has chosen, so failed installs can be
    // inspected too.
    installed.push_back(command);
    return installSucceeds;
}

bool FakeUpdateSystem::startNewInstance(const std::string& program, const std::vector<std::string>& arguments)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> call{program};
    call.insert(call.end(), arguments.begin(), arguments.end());
    launched.push_back(call);
    return launchSucceeds;
}

std::vector<std::vector<std::string>> FakeUpdateSystem::installs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return installed;
}

std::vector<std::vector<std::string>> FakeUpdateSystem::launches() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return launched;
}

ScopedFakeSystem::ScopedFakeSystem() : fake(std::make_shared<FakeUpdateSystem>())
{
    Platform::setUpdateSystem(fake);
}

ScopedFakeSystem::~ScopedFakeSystem()
{
    // Removes the fake from the global slot, so later tests do not record into it.
    Platform::setUpdateSystem(nullptr);
}

void EventLog::attach(SUUpdateChecker& checker)
{
    // The handlers capture this log, so it must stay alive and in place as long as the checker can
    // send events.
    checker.Bind(wxEVT_SU_UPDATE_STATUS_CHANGED, [this](wxCommandEvent& event) {
        events.emplace_back(Status, event.GetInt());
        // Skipping lets other handlers bound to the event run as well.
        event.Skip();
    });
    checker.Bind(wxEVT_SU_UPDATE_PROGRESS, [this](wxCommandEvent& event) {
        events.emplace_back(Progress, event.GetInt());
        event.Skip();
    });
}

std::vector<int> EventLog::statuses() const
{
    std::vector<int> values;
    for (const auto& [kind, value] : events) {
        if (kind == Status) {
            values.push_back(value);
        }
    }
    return values;
}

bool EventLog::saw(int status) const
{
    const std::vector<int> values = statuses();
    return std::find(values.begin(), values.end(), status) != values.end();
}

std::vector<int> EventLog::progresses() const
{
    std::vector<int> values;
    for (const auto& [kind, value] : events) {
        if (kind == Progress) {
            values.push_back(value);
        }
    }
    return values;
}

struct DialogRecorder::Hook : wxModalDialogHook {
    explicit Hook(DialogRecorder& owner) : owner(owner) { Register(); }
    ~Hook() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        if (!message) {
            // wxID_NONE tells wxWidgets to show the dialog as usual; any other value becomes the
            // result of ShowModal without the dialog appearing.
            return wxID_NONE;
        }
        owner.shown.push_back({std::string(message->GetMessage().utf8_str()),
                               std::string(message->GetTitle().utf8_str()),
                               std::string(message->GetOKLabel().utf8_str()), message->GetMessageDialogStyle()});
        return owner.answer;
    }
    void Exit(wxDialog*) override {}

    DialogRecorder& owner;
};

// The hook registers itself as it is built, so it comes last, when shown and answer are ready.
DialogRecorder::DialogRecorder(int answer) : answer(answer), hook(std::make_unique<Hook>(*this)) {}

// Defined here because Hook is an incomplete type in the header, and unique_ptr needs the full
// type to delete it.
DialogRecorder::~DialogRecorder() = default;

namespace {

// The toolkit, started once for the whole test run.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { VornTest::startToolkitForTests("softwareupdate_tests"); }
    void TearDown() override { VornTest::stopToolkitForTests(); }
};

// Registration happens during static initialisation, before the tests run, and the variable is
// there just to trigger it. GoogleTest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace

} // namespace SUTest
