/*
 * Builds a tree from parser events with a stack of open containers. A start event attaches the new
 * container to the innermost open one, or makes it the result, and then pushes it; an end event
 * pops it. A name is held in _key until the value that follows takes it.
 */
#include "net/JSONTreeHandler.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Object.h>

namespace Zida {

void JSONTreeHandler::reset()
{
    _open.clear();
    _key.clear();
    // On a Var, empty() clears the value; it is not a test.
    _result.empty();
}

template <typename Container>
Container* JSONTreeHandler::open()
{
    Poco::SharedPtr<Container> container = new Container;
    if (_open.empty())
        _result = container;
    else
        add(container);
    // The plain pointer stays valid after the local SharedPtr goes, because the parent or _result
    // already shares ownership.
    return container.get();
}

void JSONTreeHandler::close()
{
    if (!_open.empty())
        _open.pop_back();
}

void JSONTreeHandler::startObject()
{
    // open() runs before the push, so the container is added to the one around it and not to
    // itself.
    _open.push_back({open<Poco::JSON::Object>(), nullptr});
}

void JSONTreeHandler::endObject()
{
    close();
}

void JSONTreeHandler::startArray()
{
    _open.push_back({nullptr, open<Poco::JSON::Array>()});
}

void JSONTreeHandler::endArray()
{
    close();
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
    // A text whose top level is a plain value, such as 5, ends here: only a container can become
    // the result.
    if (_open.empty())
        throw Poco::JSON::JSONException("Attempt to set value on an empty stack");
    const Open& inner = _open.back();
    if (inner.array) {
        inner.array->add(value);
        return;
    }
    // A name that occurs twice in an object keeps its later value.
    inner.object->set(_key, value);
    _key.clear();
}

} // namespace Zida
