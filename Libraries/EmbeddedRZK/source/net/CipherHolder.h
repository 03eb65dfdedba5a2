#pragma once

#include <memory>
#include <string>

namespace Poco {
namespace Crypto {
class Cipher;
} // namespace Crypto
} // namespace Poco

namespace Zida {

// The passphrase and salt from which the key of protected stored values is
// derived. A setting: the application may replace the defaults before the
// first value is decrypted.
struct StoredValueKey {
    std::string passphrase{"Vorn-Stored-Value-K1"};  // 20 characters
    std::string salt{"vorn.rzk.salt.v01"};           // 17 characters
};

// The one process-wide cipher (AES-256-CBC, key and IV derived with 2000
// rounds of MD5) that protected stored values are decrypted with.
class CipherHolder {
public:
    explicit CipherHolder(const StoredValueKey& key);
    ~CipherHolder();
    CipherHolder(const CipherHolder&) = delete;
    CipherHolder& operator=(const CipherHolder&) = delete;

    Poco::Crypto::Cipher* cipher() const { return holdCipher.get(); }

private:
    std::unique_ptr<Poco::Crypto::Cipher> holdCipher;
};

} // namespace Zida
