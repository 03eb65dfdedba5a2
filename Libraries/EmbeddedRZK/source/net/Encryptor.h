#pragma once

#include "net/CipherHolder.h"

#include <string>

namespace Zida {

// Every protected stored value starts with this prefix; only its length matters.
extern const std::string KEY_PREFIX;

// Turns protected stored values (the sign-in token column) back into plain
// text. The library only decrypts; nothing writes values in this form.
class Encryptor {
public:
    // The process-wide cipher, made on first use from the configured key.
    static Poco::Crypto::Cipher* defaultCipher();

    // Replaces the key setting; values protected with another key can only
    // be read with that key. Takes effect for the next defaultCipher().
    static void configure(const StoredValueKey& key);

    // Drops the prefix's length of characters and decrypts the rest as raw
    // bytes. Damaged values raise the cryptography framework's exception and
    // leave *plain untouched; never returns false.
    static bool DecryptString(const std::string& value, std::string* plain);
};

} // namespace Zida
