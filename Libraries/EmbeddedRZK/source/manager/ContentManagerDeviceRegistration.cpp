/*
 * Registers and withdraws this device with the content service and keeps the registered id in the
 * preferences. The stored id decides whether the service needs to be called at all, and it is
 * changed only after the service calls have returned.
 */
#include "manager/ContentManager.h"

#include "manager/ContentRegisterDeviceTask.h"
#include "manager/Preferences.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/HexBinaryEncoder.h>
#include <Poco/Net/NetException.h>

#include <memory>
#include <sstream>

namespace Zida {

namespace {

const char* const DEVICE_ID_PREFERENCE = "deviceId";
// Sent with the registrations and withdrawals below and also returned by getDeviceCloudType, so
// that both agree.
const std::string DEVICE_CLOUD_TYPE = "None";

// Without a stored account there is nobody to register with; the manager
// has already asked the user to sign in.
std::unique_ptr<ContentHelperSOAP> signedInClient(const ContentManager& manager)
{
    std::unique_ptr<ContentHelperSOAP> client(manager.createContentHelper(ContentManager::LoginRequired));
    if (!client)
        throw Poco::Net::NotAuthenticatedException("No account is signed in");
    return client;
}

} // namespace

void ContentManager::registerDevice(const std::string& machineName, const std::string& deviceId)
{
    // With "A1" stored and "B2" passed, A1 is withdrawn, B2 is registered and B2 is then stored.
    // An id equal to the stored one returns before an account is needed.
    const std::string registered = preferences()->read(DEVICE_ID_PREFERENCE);
    if (registered == deviceId)
        return;
    const std::unique_ptr<ContentHelperSOAP> client = signedInClient(*this);
    if (!registered.empty())
        client->RegisterDevice(std::string(), DEVICE_CLOUD_TYPE, registered, false);
    client->RegisterDevice(machineName, DEVICE_CLOUD_TYPE, deviceId, true);
    // Written last: if a service call throws, the old id stays stored and the next attempt goes
    // through both steps again.
    preferences()->write(DEVICE_ID_PREFERENCE, deviceId);
}

void ContentManager::registerDeviceAsync(const std::string& machineName, const std::string& deviceId)
{
    start(new ContentRegisterDeviceTask(machineName, deviceId));
}

void ContentManager::unregisterDevice(const std::string& deviceId)
{
    // An empty argument stands for the stored id; if that is empty too, there is nothing to
    // withdraw and no account is asked for.
    const std::string withdrawn = deviceId.empty() ? preferences()->read(DEVICE_ID_PREFERENCE) : deviceId;
    if (withdrawn.empty())
        return;
    const std::unique_ptr<ContentHelperSOAP> client = signedInClient(*this);
    client->RegisterDevice(std::string(), DEVICE_CLOUD_TYPE, withdrawn, false);
    preferences()->write(DEVICE_ID_PREFERENCE, std::string());
}

std::string ContentManager::getDeviceCloudType() const
{
    return DEVICE_CLOUD_TYPE;
}

// Writes each byte as two uppercase hexadecimal digits, so the bytes 0x0A 0xFF give "0AFF".
std::string ContentManager::createDeviceId(const unsigned char* data, std::size_t length)
{
    std::ostringstream text;
    Poco::HexBinaryEncoder encoder(text);
    encoder.rdbuf()->setUppercase(true);
    encoder.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    encoder.close();
    return text.str();
}

} // namespace Zida
