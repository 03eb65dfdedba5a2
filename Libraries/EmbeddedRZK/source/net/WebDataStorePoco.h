/*
 * Cookie store whose jar is the one Poco requests read and write.
 */
#pragma once

#include "net/CookieJar.h"
#include "net/WebDataStore.h"

namespace Zida {

class WebDataStorePoco : public WebDataStore {
public:
    void reset() override { cookies.clear(); }

    CookieJar cookies;
};

} // namespace Zida
