/*
 * Runs one call from named parameters to a parsed reply. The addParam methods gather values in
 * params; execute() has exchange() send them and read the whole body, then takeReply() judges
 * status and content type and either fills result or throws. The getParam methods read result, so
 * they are of use after a successful execute(). executeKeepingReply() stops short of parsing and
 * leaves the text for readReply(), which needs no request object. The writers at the top build the
 * JSON text, and parseReply() picks the reader for a reply.
 */
#include "net/SOAPRequest.h"

#include "net/JSONSAXReader.h"
#include "net/JSONTreeHandler.h"
#include "net/SOAPException.h"
#include "net/SOAPObject.h"
#include "net/URI.h"
#include "net/WebRequestPoco.h"

#include <Poco/Base64Encoder.h>
#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

#include <sstream>

namespace Zida {

const std::string SOAPRequest::CONTENT_TYPE_JSON = "application/json";
const std::size_t SOAPRequest::MAX_REPLY_DEPTH = 128;

namespace {

const char* const timeFormat = "%Y-%m-%dT%H:%M:%S%z";
// A reply's stated length reserves at most this much ahead of reading it.
constexpr std::streamsize maxReserve = 64 << 20;

// The body's text form: "{ " and " }" around members, " : " between name
// and value, ", " between members and items, "[ " and " ]" around arrays.
void writeValue(std::string& out, const Poco::Dynamic::Var& value);

// Escapes only what JSON demands; other bytes, such as those of UTF-8 text, go out unchanged.
void writeString(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Serves both Struct and JSON::Object, as each iterates over name and value pairs. It calls
// writeValue() for the values, which calls back here for nested objects. No members at all give "{
// }", with two spaces.
template <typename Members>
void writeMembers(std::string& out, const Members& members)
{
    out += "{ ";
    bool first = true;
    for (const auto& member : members) {
        if (!first)
            out += ", ";
        first = false;
        writeString(out, member.first);
        out += " : ";
        writeValue(out, member.second);
    }
    out += " }";
}

template <typename Items>
void writeItems(std::string& out, const Items& items)
{
    out += "[ ";
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += ", ";
        first = false;
        writeValue(out, item);
    }
    out += " ]";
}

// Picks the text form by the type the Var holds. A number held as a number is written bare, while
// one given to a typed addParam is already a string and gets quotes: 5 against "5". Null pointers
// to objects or arrays become null, and types not named here are converted to text and quoted.
void writeValue(std::string& out, const Poco::Dynamic::Var& value)
{
    using namespace Poco::JSON;
    const std::type_info& type = value.type();
    if (value.isEmpty())
        out += "null";
    else if (value.isString())
        writeString(out, value.extract<std::string>());
    else if (type == typeid(Poco::Dynamic::Struct<std::string>))
        writeMembers(out, value.extract<Poco::Dynamic::Struct<std::string>>());
    else if (type == typeid(std::vector<Poco::Dynamic::Var>))
        writeItems(out, value.extract<std::vector<Poco::Dynamic::Var>>());
    else if (type == typeid(Object::Ptr)) {
        const Object::Ptr object = value.extract<Object::Ptr>();
        if (object)
            writeMembers(out, *object);
        else
            out += "null";
    } else if (type == typeid(Array::Ptr)) {
        const Array::Ptr array = value.extract<Array::Ptr>();
        if (array)
            writeItems(out, *array);
        else
            out += "null";
    } else if (value.isBoolean())
        out += value.extract<bool>() ? "true" : "false";
    else if (value.isNumeric())
        out += value.convert<std::string>();
    else
        writeString(out, value.convert<std::string>());
}

// A string goes into the query bare, since the quotes of its JSON form would become part of the
// value. Anything else takes its JSON form, so a list travels as [ "a", "b" ].
std::string queryText(const Poco::Dynamic::Var& value)
{
    if (value.isString())
        return value.extract<std::string>();
    std::string text;
    writeValue(text, value);
    return text;
}

// "application/json;charset=utf-8" and a missing type count as JSON.
bool isJSONContentType(const std::string& type)
{
    // Cutting both sides to the shorter length lets the first 16 characters decide for
    // "application/json;charset=utf-8", and none at all for an empty type.
    const std::size_t length = std::min(type.size(), SOAPRequest::CONTENT_TYPE_JSON.size());
    return Poco::icompare(type, 0, length, SOAPRequest::CONTENT_TYPE_JSON, 0, length) == 0;
}

// The service's message without its general lead-in: everything up to the
// first "--->" goes.
std::string serviceMessage(const Poco::Dynamic::Var& reply)
{
    // An empty return tells takeReply() that the service gave no message of its own; a reply that
    // is not an object ends here.
    if (reply.type() != typeid(Poco::JSON::Object::Ptr))
        return std::string();
    const Poco::JSON::Object::Ptr object = reply.extract<Poco::JSON::Object::Ptr>();
    const Poco::Dynamic::Var message = object ? object->get("Message") : Poco::Dynamic::Var();
    if (message.isEmpty())
        return std::string();
    std::string text = message.convert<std::string>();
    // "Call failed ---> No access" becomes "No access"; any later arrow stays in the text.
    const std::size_t arrow = text.find("--->");
    if (arrow != std::string::npos)
        text.erase(0, arrow + 4);
    return Poco::trim(text);
}

// The framework's parser takes only an object or an array as the whole
// text; a reply that is a single string, number or null is read as the one
// element of an array around it.
// A reply that is an object or an array goes to the given handler when
// there is one.
Poco::Dynamic::Var parseReply(const std::string& body, const Poco::JSON::Handler::Ptr& handler)
{
    // An empty or blank body has no start and counts as no container; it is wrapped as an empty
    // array below and refused for its size.
    const std::size_t start = body.find_first_not_of(" \t\r\n");
    const bool container = start != std::string::npos && (body[start] == '{' || body[start] == '[');
    if (container && handler) {
        // Handlers read long replies (catalogue pages): the faster reader
        // takes them where it reads as Poco's parser does.
        Poco::JSON::Handler::Ptr target = handler;
        if (JSONSAXReader::read(body, *target, SOAPRequest::MAX_REPLY_DEPTH))
            return target->asVar();
        // The faster reader may have fed the handler part of the reply before giving up; without
        // the reset, Poco's parser would add the same reply on top of that.
        target->reset();
    }
    // The caller's handler is used only for a container, as it would otherwise be given the array
    // put around a single value.
    Poco::JSON::Parser parser(container && handler ? handler : new JSONTreeHandler);
    parser.setDepth(SOAPRequest::MAX_REPLY_DEPTH);
    if (container)
        return parser.parse(body);
    // The text "abc", quotes included, becomes ["abc"] and comes back as its element 0. The size
    // check refuses a body such as 1, 2, which parses only because of the added brackets.
    const Poco::JSON::Array::Ptr wrapped = parser.parse("[" + body + "]").extract<Poco::JSON::Array::Ptr>();
    if (wrapped->size() != 1)
        throw Poco::JSON::JSONException("The reply is not one JSON value");
    return wrapped->get(0);
}

} // namespace

// Keeps a reference to the endpoint, which must outlive the request.
SOAPRequest::SOAPRequest(SOAPObject& object, const std::string& operation, const std::string& method)
    : object(object)
    , operation(operation)
    , method(method)
{
}

void SOAPRequest::addParam(const std::string& name, const std::string& value)
{
    params.insert(name, value);
}

void SOAPRequest::addParam(const std::string& name, const char* value)
{
    // The pointer must not be null, as a std::string is built from it.
    params.insert(name, std::string(value));
}

void SOAPRequest::addParam(const std::string& name, int value)
{
    params.insert(name, Poco::NumberFormatter::format(value));
}

void SOAPRequest::addParam(const std::string& name, unsigned int value)
{
    params.insert(name, Poco::NumberFormatter::format(value));
}

void SOAPRequest::addParam(const std::string& name, long value)
{
    params.insert(name, Poco::NumberFormatter::format(value));
}

void SOAPRequest::addParam(const std::string& name, unsigned long value)
{
    params.insert(name, Poco::NumberFormatter::format(value));
}

void SOAPRequest::addParam(const std::string& name, const Poco::Timestamp& value)
{
    params.insert(name, Poco::DateTimeFormatter::format(value, timeFormat));
}

void SOAPRequest::addParam(const std::string& name, const Poco::DateTime& value)
{
    params.insert(name, Poco::DateTimeFormatter::format(value, timeFormat));
}

void SOAPRequest::addParam(const std::string& name, const std::vector<std::string>& value)
{
    // Each item is turned into a Var because writeValue() knows a vector of Vars as an array, but
    // not a vector of strings.
    params.insert(name, std::vector<Poco::Dynamic::Var>(value.begin(), value.end()));
}

void SOAPRequest::addParam(const std::string& name, const Poco::Dynamic::Var& value)
{
    params.insert(name, value);
}

void SOAPRequest::addParamBool(const std::string& name, bool value)
{
    params.insert(name, std::string(value ? "true" : "false"));
}

void SOAPRequest::addParamBase64(const std::string& name, std::istream* stream)
{
    std::ostringstream encoded;
    if (stream) {
        Poco::Base64Encoder encoder(encoded);
        char block[8192];
        // The last, short read fails but still delivers bytes, hence the gcount() test. With 10000
        // bytes the loop writes 8192, then 1808, and ends on the third read, which gets none.
        while (stream->read(block, sizeof block) || stream->gcount() > 0)
            encoder.write(block, stream->gcount());
        // Writes the last incomplete group with its padding; without it the final one or two bytes
        // could be missing.
        encoder.close();
    }
    params.insert(name, encoded.str());
}

void SOAPRequest::execute()
{
    execute(nullptr);
}

void SOAPRequest::execute(const Poco::JSON::Handler::Ptr& replyHandler)
{
    Poco::Net::HTTPResponse response;
    const std::string body = exchange(response);
    takeReply(response.getStatus(), response.getContentType(), body, response.getReason(), replyHandler);
    // Reached only after success, since takeReply() throws otherwise. Without a Date header
    // serverTime keeps its earlier value.
    if (response.has("Date"))
        serverTime = response.getDate();
}

void SOAPRequest::executeKeepingReply()
{
    Poco::Net::HTTPResponse response;
    std::string body = exchange(response);
    // The other branch always ends in a throw: takeReply() returns only for a 200 with a JSON
    // reply, which is the case taken here. On success result is left untouched, so the getParam
    // methods do not see this reply.
    if (response.getStatus() == 200 && isJSONContentType(response.getContentType()))
        reply = std::move(body);
    else
        takeReply(response.getStatus(), response.getContentType(), body, response.getReason());
    if (response.has("Date"))
        serverTime = response.getDate();
}

// An operation "GetItem" goes to the base URL followed by "GetItem.json"; the base URL must
// therefore bring its own trailing slash if one is needed.
std::string SOAPRequest::exchange(Poco::Net::HTTPResponse& response)
{
    URI uri(object.baseURL + operation + ".json");
    const bool isGet = method == "GET";
    if (isGet) {
        for (const auto& [name, value] : params)
            uri.addQueryParameter(name, queryText(value));
    }
    WebRequestPoco request(uri, nullptr, object.session);
    request.headers.add("Accept", CONTENT_TYPE_JSON);
    if (!isGet) {
        // Without parameters the body is still an empty JSON object.
        writeMembers(request.body, params);
        request.contentType = CONTENT_TYPE_JSON;
    }
    // takeReply() judges the status itself, as a 500 may carry the service's message in its body.
    request.acceptAnyStatus = true;
    request.dataStore = object.dataStore;
    for (const auto& [name, value] : object.headers)
        request.headers.add(name, value);

    std::istream& in = request.receive(response);
    // Read to the end in every case, so the kept-alive connection is clean
    // for the next call.
    std::string body;
    // The stated length is only a hint: one of 200 MiB reserves 64 MiB, and the string grows from
    // there as data really arrives.
    if (response.hasContentLength() && response.getContentLength64() > 0)
        body.reserve(static_cast<std::size_t>(std::min<std::streamsize>(response.getContentLength64(), maxReserve)));
    Poco::StreamCopier::copyToString(in, body, 65536);
    // A connection that ends before the announced length is a network
    // failure, whatever part of the reply came: cut at the wrong place, a
    // reply can still read as a complete but different answer. (A
    // compressed body is announced in its compressed length.)
    if (response.hasContentLength() && !response.has("Content-Encoding") &&
        static_cast<Poco::Int64>(body.size()) < response.getContentLength64())
        throw Poco::Net::MessageException("The reply ended early");
    return body;
}

void SOAPRequest::takeReply(int status, const std::string& contentType, const std::string& body,
                            const std::string& reason, const Poco::JSON::Handler::Ptr& replyHandler)
{
    // Poco's empty() clears the Var, it does not ask whether it is empty. Without it the result of
    // an earlier reply could pass for this one's.
    result.empty();
    if ((status == 200 || status == 500) && isJSONContentType(contentType)) {
        // An error reply is parsed without the caller's handler, so that handler sees only
        // successful data and serviceMessage() gets a plain object to look in.
        result = readReply(body, status == 200 ? replyHandler : nullptr);
    }
    // A 200 alone is not success: a reply of another content type, or one that parses to an empty
    // value, goes on to the throws below.
    if (status == 200 && !result.isEmpty())
        return;
    const std::string message = serviceMessage(result);
    if (!message.empty())
        throw SOAPException(message, 0);
    throw Poco::Net::HTTPException(reason, 0);
}

Poco::Dynamic::Var SOAPRequest::readReply(const std::string& body, const Poco::JSON::Handler::Ptr& replyHandler)
{
    // A reply that claims JSON and does not parse is the service's failure,
    // as a reply cut short is: the caller tells it as one, not in the
    // parser's words.
    try {
        return parseReply(body, replyHandler);
    } catch (const Poco::JSON::JSONException& error) {
        throw Poco::Net::MessageException("The reply is not valid JSON", error);
    }
}

// An empty name asks for the whole result, which must then be a string. Otherwise the result must
// be an object; a missing or null member gives an empty string, and numbers and flags are
// converted to text.
std::string SOAPRequest::getParam(const std::string& name) const
{
    if (result.isEmpty())
        return std::string();
    if (name.empty())
        return result.extract<std::string>();
    const Poco::Dynamic::Var value = result.extract<Poco::JSON::Object::Ptr>()->get(name);
    if (value.isEmpty())
        return std::string();
    return value.convert<std::string>();
}

int SOAPRequest::getParamInt(const std::string& name) const
{
    int value = 0;
    // The comma is allowed as thousands separator, so "1,234" gives 1234. Missing members and text
    // such as "12.5" give 0, which the caller cannot tell from a real 0.
    if (!Poco::NumberParser::tryParse(getParam(name), value, ','))
        return 0;
    return value;
}

bool SOAPRequest::getParamBool(const std::string& name) const
{
    // Holds for a JSON true and for the string "true"; "True" and "1" count as false.
    return getParam(name) == "true";
}

// Null is returned only when there is no result at all. A member that is absent or not an array
// makes extract() throw, and getParamObj() behaves alike.
Poco::JSON::Array::Ptr SOAPRequest::getParamArray(const std::string& name) const
{
    if (result.isEmpty())
        return nullptr;
    return result.extract<Poco::JSON::Object::Ptr>()->get(name).extract<Poco::JSON::Array::Ptr>();
}

Poco::JSON::Object::Ptr SOAPRequest::getParamObj(const std::string& name) const
{
    if (result.isEmpty())
        return nullptr;
    return result.extract<Poco::JSON::Object::Ptr>()->get(name).extract<Poco::JSON::Object::Ptr>();
}

// For replies that are an array as a whole; an empty result or another type makes extract() throw.
Poco::JSON::Array::Ptr SOAPRequest::getResultArray() const
{
    return result.extract<Poco::JSON::Array::Ptr>();
}

} // namespace Zida
