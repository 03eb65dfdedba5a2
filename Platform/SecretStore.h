#pragma once

#include <string>

// Secrets of the application (the proxy password) kept out of its settings
// file: in the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret when one answers, else in a file per secret that only its owner
// may read. Main thread; each call may wait for the Secret Service.
namespace Platform {

class SecretStore {
public:
    enum class Backend { SecretService, PrivateFile };

    // application names the secrets in the Secret Service; fallbackFolder
    // holds the files when no Secret Service answers. With useSecretService
    // false only the files are used.
    SecretStore(std::string application, std::string fallbackFolder, bool useSecretService = true);

    // Stores the secret under the key, replacing an earlier one; an empty
    // secret removes it. Throws Poco::Exception when it can be stored nowhere.
    void store(const std::string& key, const std::string& secret);
    // The stored secret, or empty when there is none.
    std::string lookup(const std::string& key) const;
    void remove(const std::string& key);

    // Where the last store() put its secret.
    Backend lastBackend() const { return m_lastBackend; }
    std::string fallbackFile(const std::string& key) const;

private:
    bool storeInService(const std::string& key, const std::string& secret) const;
    bool lookupInService(const std::string& key, std::string& secret) const;
    void removeFromService(const std::string& key) const;

    std::string m_application;
    std::string m_fallbackFolder;
    bool m_useSecretService;
    Backend m_lastBackend = Backend::PrivateFile;
};

} // namespace Platform
