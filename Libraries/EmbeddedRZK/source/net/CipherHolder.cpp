/*
 * Derives the cipher from passphrase and salt once, at construction.
 */
#include "net/CipherHolder.h"

#include <Poco/Crypto/Cipher.h>
#include <Poco/Crypto/CipherFactory.h>
#include <Poco/Crypto/CipherKey.h>

namespace Zida {

namespace {

constexpr int keyDerivationRounds = 2000;

} // namespace

CipherHolder::CipherHolder(const StoredValueKey& key)
    : holdCipher(Poco::Crypto::CipherFactory::defaultFactory().createCipher(
          Poco::Crypto::CipherKey("aes256", key.passphrase, key.salt, keyDerivationRounds, "md5")))
{
}

// Defined here because unique_ptr can delete the cipher only where its type is complete.
CipherHolder::~CipherHolder() = default;

} // namespace Zida
