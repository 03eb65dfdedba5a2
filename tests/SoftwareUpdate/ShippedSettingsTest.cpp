// The update settings the build puts beside the application: the updater
// reads its address, the installed version and a key it can verify with.
#include "SUSettings.h"

#include <Poco/Crypto/RSAKey.h>

#include <gtest/gtest.h>

#include <sstream>

TEST(ShippedUpdateSettings, NameTheUpdateAddressTheVersionFileAndAPublicKey)
{
    const SUSettings settings(VORN_BUILT_RESOURCES_DIR "/SoftwareUpdate.xml");
    EXPECT_EQ(std::string(settings.Get("InfoURL").utf8_str()), VORN_UPDATE_INFO_URL);
    EXPECT_EQ(std::string(settings.GetPath("AppVersionRef[@type='file']").utf8_str()),
              VORN_BUILT_RESOURCES_DIR "/VERSION");
    EXPECT_EQ(settings.Get("AppVersion"), "");
    std::istringstream key(std::string(settings.Get("Key").utf8_str()));
    const Poco::Crypto::RSAKey publicKey(&key);
    EXPECT_EQ(publicKey.size(), 256); // bytes: a 2048-bit key
}
