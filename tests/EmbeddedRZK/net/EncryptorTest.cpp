/*
 * Encrypts values with a local helper and checks that Zida::Encryptor turns them back into the
 * plain text. The helper builds its cipher directly on the crypto library, so the format is
 * checked against a second implementation. The key in use is shared state set through configure(),
 * so the fixture puts the default one back after each test.
 */
#include "net/Encryptor.h"

#include <Poco/Crypto/Cipher.h>
#include <Poco/Crypto/CipherFactory.h>
#include <Poco/Crypto/CipherKey.h>
#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Protects a value the way the stored values were written: AES-256-CBC with
// key and IV from 2000 rounds of MD5 over passphrase and salt.
std::string protect(const std::string& plain, const Zida::StoredValueKey& key, const std::string& prefix = "VP1_")
{
    std::unique_ptr<Poco::Crypto::Cipher> cipher(Poco::Crypto::CipherFactory::defaultFactory().createCipher(
        Poco::Crypto::CipherKey("aes-256-cbc", key.passphrase, key.salt, 2000, "md5")));
    // ENC_NONE leaves the cipher text as raw bytes, so a value may hold zero or unprintable bytes
    // right after its prefix.
    return prefix + cipher->encryptString(plain, Poco::Crypto::Cipher::ENC_NONE);
}

class EncryptorTest : public ::testing::Test {
protected:
    // Without this, the key set by one test would still be in use in the next, whatever order they
    // run in.
    void TearDown() override { Zida::Encryptor::configure(Zida::StoredValueKey()); }
};

TEST_F(EncryptorTest, decryptsValuesProtectedWithTheDefaultKeyWhateverTheirPrefix)
{
    const Zida::StoredValueKey defaults;
    EXPECT_EQ(defaults.passphrase.size(), 20u);
    EXPECT_EQ(defaults.salt.size(), 17u);

    for (const std::string prefix : {"VP1_", "XYZ!"}) {
        std::string plain;
        EXPECT_TRUE(Zida::Encryptor::DecryptString(protect("refresh-token-\xC3\xA9", defaults, prefix), &plain));
        EXPECT_EQ(plain, "refresh-token-\xC3\xA9");
    }
}

TEST_F(EncryptorTest, aConfiguredKeyReplacesTheDefault)
{
    Zida::StoredValueKey key;
    key.passphrase = "another-passphrase-2";
    key.salt = "another.salt.0002";
    const std::string value = protect("secret", key);

    Zida::Encryptor::configure(key);
    std::string plain;
    ASSERT_TRUE(Zida::Encryptor::DecryptString(value, &plain));
    EXPECT_EQ(plain, "secret");
}

TEST_F(EncryptorTest, damagedValuesRaiseAndLeaveThePlainTextUntouched)
{
    // The 21 characters are padded to two blocks, 32 bytes, and the prefix makes 36. Cutting three
    // leaves 29 bytes of cipher text, no multiple of 16.
    const std::string good = protect("0123456789abcdef-more", Zida::StoredValueKey());
    const std::string cases[] = {
        "",                                // shorter than the prefix
        "VP1_",                            // nothing to decrypt
        good.substr(0, good.size() - 3),   // not whole blocks
        "VP1_" + std::string(16, 'x'),     // padding does not check out
    };
    for (const std::string& value : cases) {
        std::string plain = "unchanged";
        // The values can be binary, so a failure names the case by its size.
        EXPECT_THROW(Zida::Encryptor::DecryptString(value, &plain), Poco::Exception) << value.size();
        EXPECT_EQ(plain, "unchanged");
    }
}

} // namespace
