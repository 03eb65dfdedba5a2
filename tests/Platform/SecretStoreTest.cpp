// Secrets kept out of the settings file: the Secret Service when one
// answers, else a file only its owner may read.

#include "Platform/SecretStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No session bus: the Secret Service cannot answer.
        const std::string bus = "unix:path=" + dir.file("no-bus");
        // The final 1 replaces an address that is already set, so that a desktop session's own bus
        // is not used.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    }

    // Keeps the permission bits and drops the file type, so the result compares directly with
    // octal values such as 0600. If stat fails, the zeroed status gives 0.
    static unsigned mode(const std::string& path)
    {
        struct stat status {};
        EXPECT_EQ(0, ::stat(path.c_str(), &status)) << path;
        return status.st_mode & 0777;
    }

    VornTest::TempDir dir;
};

TEST_F(SecretStoreTest, WithoutSecretServiceTheSecretGoesToAnOwnerOnlyFile)
{
    Platform::SecretStore store("VornPlayerTest", dir.file("secrets"));
    // The blank and the line break show that the file gives a secret back unchanged.
    store.store("ProxyPassword", "pa ss\nword");

    EXPECT_EQ(Platform::SecretStore::Backend::PrivateFile, store.lastBackend());
    EXPECT_EQ(0600u, mode(store.fallbackFile("ProxyPassword")));
    EXPECT_EQ(0700u, mode(dir.file("secrets")));
    EXPECT_EQ("pa ss\nword", store.lookup("ProxyPassword"));
    // Another store over the same folder, as the next start has it.
    EXPECT_EQ("pa ss\nword", Platform::SecretStore("VornPlayerTest", dir.file("secrets")).lookup("ProxyPassword"));
}

TEST_F(SecretStoreTest, ReplacingRemovingAndMissingSecrets)
{
    Platform::SecretStore store("VornPlayerTest", dir.file("secrets"), false);
    // A secret that was never stored reads as an empty text, not as an error.
    EXPECT_EQ("", store.lookup("ProxyPassword"));

    store.store("ProxyPassword", "first");
    store.store("ProxyPassword", "second");
    EXPECT_EQ("second", store.lookup("ProxyPassword"));
    EXPECT_EQ(0600u, mode(store.fallbackFile("ProxyPassword")));

    // Storing an empty text removes the secret. The lookup alone could not tell this from an empty
    // file, so stat checks that the file is gone.
    store.store("ProxyPassword", "");
    EXPECT_EQ("", store.lookup("ProxyPassword"));
    struct stat status {};
    EXPECT_NE(0, ::stat(store.fallbackFile("ProxyPassword").c_str(), &status));

    store.store("Other", "kept");
    // This secret is already gone: removing it again must neither throw nor touch the other one.
    store.remove("ProxyPassword");
    EXPECT_EQ("kept", store.lookup("Other"));
}

TEST_F(SecretStoreTest, AFolderThatCannotBeMadeIsAnError)
{
    // No folder can be made beneath a regular file, not even by root, whom mere permissions would
    // not stop.
    const std::string blocker = dir.write("blocker", "a file, not a folder");
    Platform::SecretStore store("VornPlayerTest", blocker + "/secrets", false);
    EXPECT_ANY_THROW(store.store("ProxyPassword", "x"));
}

} // namespace
