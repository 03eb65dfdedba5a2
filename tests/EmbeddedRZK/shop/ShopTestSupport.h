#pragma once

#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/JSON/Object.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace VornTest {

// A content manager with a fresh catalogue, a service stand-in and a client
// of it: what the shop classes work with.
class ShopServiceFixture {
public:
    ShopServiceFixture();

    TempDir dir;
    Zida::ContentManager manager;
    ServiceStandIn standIn;
    Zida::ContentHelperSOAP client{standIn.baseURL()};
};

Poco::JSON::Object::Ptr jsonObject(std::initializer_list<std::pair<std::string, Poco::Dynamic::Var>> members);

} // namespace VornTest
