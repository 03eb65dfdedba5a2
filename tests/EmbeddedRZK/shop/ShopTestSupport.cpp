/*
 * Gives each fixture a catalogue below its own temporary directory, and builds JSON objects from
 * name and value pairs.
 */
#include "ShopTestSupport.h"

namespace VornTest {

ShopServiceFixture::ShopServiceFixture()
{
    manager.setStatusPath(dir.file("Status"));
    manager.setContentPath(dir.file("Downloads"));
    manager.initDataBase();
}

Poco::JSON::Object::Ptr jsonObject(std::initializer_list<std::pair<std::string, Poco::Dynamic::Var>> members)
{
    Poco::JSON::Object::Ptr result = new Poco::JSON::Object;
    // A repeated name keeps its last value.
    for (const auto& [name, value] : members)
        result->set(name, value);
    return result;
}

} // namespace VornTest
