/*
 * Decrypts stored values with one shared cipher that is built on first use. Configuring only
 * records the key and retires the present holder; the next request for the cipher builds a new one
 * from that key.
 */
#include "net/Encryptor.h"

#include <Poco/Crypto/Cipher.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Zida {

const std::string KEY_PREFIX = "VP1_";

namespace {

std::mutex holderMutex;
StoredValueKey configuredKey;
std::unique_ptr<CipherHolder> holder;
// Callers keep the raw cipher pointer, so a holder replaced by configure()
// stays alive until the process ends.
std::vector<std::unique_ptr<CipherHolder>> replacedHolders;

} // namespace

Poco::Crypto::Cipher* Encryptor::defaultCipher()
{
    std::lock_guard<std::mutex> lock(holderMutex);
    if (!holder)
        holder = std::make_unique<CipherHolder>(configuredKey);
    return holder->cipher();
}

void Encryptor::configure(const StoredValueKey& key)
{
    std::lock_guard<std::mutex> lock(holderMutex);
    configuredKey = key;
    // Moving the holder out leaves it null, which is what makes defaultCipher() build a new one.
    if (holder)
        replacedHolders.push_back(std::move(holder));
}

bool Encryptor::DecryptString(const std::string& value, std::string* plain)
{
    // "VP1_abc" passes on "abc"; a text of four characters or fewer passes on an empty string.
    const std::string protectedBytes = value.size() > KEY_PREFIX.size() ? value.substr(KEY_PREFIX.size()) : std::string();
    *plain = defaultCipher()->decryptString(protectedBytes, Poco::Crypto::Cipher::ENC_NONE);
    return true;
}

} // namespace Zida
