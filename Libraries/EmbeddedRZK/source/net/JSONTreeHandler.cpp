#include "net/JSONTreeHandler.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Object.h>

namespace Zida {

void JSONTreeHandler::reset()
{
    _open.clear();
    _key.clear();
    _result.empty();
}

void JSONTreeHandler::startObject()
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    if (_open.empty())
        _result = object;
    else
        add(object);
    _open.push_back({object.get(), nullptr});
}

void JSONTreeHandler::endObject()
{
    if (!_open.empty())
        _open.pop_back();
}

void JSONTreeHandler::startArray()
{
    Poco::JSON::Array::Ptr array = new Poco::JSON::Array;
    if (_open.empty())
        _result = array;
    else
        add(array);
    _open.push_back({nullptr, array.get()});
}

void JSONTreeHandler::endArray()
{
    if (!_open.empty())
        _open.pop_back();
}

void JSONTreeHandler::key(const std::string& k)
{
    _key = k;
}

void JSONTreeHandler::null()
{
    add(Poco::Dynamic::Var());
}

void JSONTreeHandler::value(int v)
{
    add(v);
}

void JSONTreeHandler::value(unsigned v)
{
    add(v);
}

void JSONTreeHandler::value(Poco::Int64 v)
{
    add(v);
}

void JSONTreeHandler::value(Poco::UInt64 v)
{
    add(v);
}

void JSONTreeHandler::value(const std::string& v)
{
    add(v);
}

void JSONTreeHandler::value(double v)
{
    add(v);
}

void JSONTreeHandler::value(bool v)
{
    add(v);
}

Poco::Dynamic::Var JSONTreeHandler::asVar() const
{
    return _result;
}

void JSONTreeHandler::add(const Poco::Dynamic::Var& value)
{
    if (_open.empty())
        throw Poco::JSON::JSONException("Attempt to set value on an empty stack");
    const Open& inner = _open.back();
    if (inner.array) {
        inner.array->add(value);
        return;
    }
    inner.object->set(_key, value);
    _key.clear();
}

} // namespace Zida
