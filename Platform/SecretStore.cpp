/*
 * Keeps secrets in the desktop's secret service through libsecret and falls back to one private
 * file per key when the service is switched off or fails. store tries the service first, and
 * lookup asks in the same order, so a file matters only when the service yields nothing.
 * Application name and key together identify an entry in the service. The libsecret calls are
 * synchronous and block the calling thread.
 */
#include "Platform/SecretStore.h"

#include "Platform/PrivateFiles.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <libsecret/secret.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace Platform {

namespace {

const SecretSchema* schema()
{
    // Static because libsecret is handed a pointer to it. The schema name takes part in matching,
    // so entries stored under one name are not found under another.
    static const SecretSchema definition = {
        "org.vornmedia.VornPlayer.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &definition;
}

// Frees a GError when it goes out of scope.
struct ErrorHolder {
    // Has to start as null: GLib expects that of an error location, and the destructor frees only
    // what was set.
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error != nullptr)
            g_error_free(error);
    }
};

} // namespace

SecretStore::SecretStore(std::string application, std::string fallbackFolder, bool useSecretService)
    : m_application(std::move(application)),
      m_fallbackFolder(std::move(fallbackFolder)),
      m_useSecretService(useSecretService)
{
}

std::string SecretStore::fallbackFile(const std::string& key) const
{
    // The key goes into the file name unchanged, so it has to be valid as one.
    return m_fallbackFolder + "/" + key + ".secret";
}

void SecretStore::store(const std::string& key, const std::string& secret)
{
    // An empty secret means none: lookup returns an empty string for a missing key as well, so the
    // two could not be told apart.
    if (secret.empty()) {
        remove(key);
        return;
    }
    if (storeInService(key, secret)) {
        // A copy left in a file from a time without the service goes.
        ::unlink(fallbackFile(key).c_str());
        m_lastBackend = Backend::SecretService;
        return;
    }
    createPrivateFolder(m_fallbackFolder);
    writePrivateFile(fallbackFile(key), secret);
    // Set only once the file is written; if either call above throws, the previous value stays.
    m_lastBackend = Backend::PrivateFile;
}

std::string SecretStore::lookup(const std::string& key) const
{
    std::string secret;
    // A service that fails, has no entry or holds an empty one leads on to the file.
    if (lookupInService(key, secret) && !secret.empty())
        return secret;
    std::ifstream file(fallbackFile(key), std::ios::binary);
    if (!file)
        return std::string();
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void SecretStore::remove(const std::string& key)
{
    // Both places are cleared, since lookup would otherwise still find a copy in the file.
    removeFromService(key);
    ::unlink(fallbackFile(key).c_str());
}

bool SecretStore::storeInService(const std::string& key, const std::string& secret) const
{
    if (!m_useSecretService)
        return false;
    ErrorHolder holder;
    const std::string label = m_application + " " + key;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &holder.error, "application", m_application.c_str(), "key", key.c_str(), nullptr);
    // False sends store on to the private file.
    return stored && holder.error == nullptr;
}

bool SecretStore::lookupInService(const std::string& key, std::string& secret) const
{
    if (!m_useSecretService)
        return false;
    ErrorHolder holder;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &holder.error, "application",
                                               m_application.c_str(), "key", key.c_str(), nullptr);
    if (holder.error != nullptr)
        return false;
    if (found != nullptr) {
        // Copied before libsecret's own buffer is released, which needs secret_password_free
        // rather than g_free.
        secret.assign(found);
        secret_password_free(found);
    }
    // True means the service answered, not that it had an entry: without one, secret stays as the
    // caller passed it.
    return true;
}

void SecretStore::removeFromService(const std::string& key) const
{
    if (!m_useSecretService)
        return;
    // Collects the error only to free it; remove goes on to delete the file whatever the service
    // answers.
    ErrorHolder holder;
    secret_password_clear_sync(schema(), nullptr, &holder.error, "application", m_application.c_str(), "key",
                               key.c_str(), nullptr);
}

} // namespace Platform
