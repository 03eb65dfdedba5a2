#pragma once

#include <Poco/Dynamic/Struct.h>
#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Handler.h>
#include <Poco/JSON/Object.h>
#include <Poco/Timestamp.h>

#include <istream>
#include <string>
#include <vector>

namespace Poco {
class DateTime;
namespace Net { class HTTPResponse; }
}

namespace Zida {

class SOAPObject;

// One call of one operation of the service's JSON API: named parameters in,
// the parsed JSON reply out. GET calls carry the parameters in the query,
// every other method as a JSON body; numbers, times and flags travel as
// strings.
class SOAPRequest {
public:
    SOAPRequest(SOAPObject& object, const std::string& operation, const std::string& method);
    void reset() {}

    // The first value given for a name wins.
    void addParam(const std::string& name, const std::string& value);
    void addParam(const std::string& name, const char* value);
    void addParam(const std::string& name, int value);
    void addParam(const std::string& name, unsigned int value);
    void addParam(const std::string& name, long value);
    void addParam(const std::string& name, unsigned long value);
    // ISO 8601 in UTC, "Z" for the zone, whole seconds.
    void addParam(const std::string& name, const Poco::Timestamp& value);
    void addParam(const std::string& name, const Poco::DateTime& value);
    void addParam(const std::string& name, const std::vector<std::string>& value);
    void addParam(const std::string& name, const Poco::Dynamic::Var& value);
    void addParamBool(const std::string& name, bool value);
    // The whole stream in base64, lines of 72 characters; empty when null.
    void addParamBase64(const std::string& name, std::istream* stream);

    // Returns only when the service answered with success; throws
    // SOAPException with the service's message, Poco::Net::HTTPException
    // otherwise.
    void execute();
    // As execute(), with a successful reply that is a JSON object or array
    // handed to the given handler as it is parsed; result then holds the
    // handler's asVar().
    void execute(const Poco::JSON::Handler::Ptr& replyHandler);
    // As execute(), but a successful JSON reply is not parsed: its text is
    // left in `reply`, for readReply() later.
    void executeKeepingReply();
    // The reply part of execute: reads the body of a JSON reply into result
    // (through the handler when one is given), or throws as execute does.
    // status, contentType and reason are the reply's.
    void takeReply(int status, const std::string& contentType, const std::string& body, const std::string& reason,
                   const Poco::JSON::Handler::Ptr& replyHandler = nullptr);
    // Parses the text of a successful JSON reply as execute does (through
    // the handler when one is given and the reply is an object or an
    // array); text that does not parse throws Poco::Net::MessageException.
    static Poco::Dynamic::Var readReply(const std::string& body, const Poco::JSON::Handler::Ptr& replyHandler);

    std::string getParam(const std::string& name) const;
    int getParamInt(const std::string& name) const;
    bool getParamBool(const std::string& name) const;
    Poco::JSON::Array::Ptr getParamArray(const std::string& name) const;
    Poco::JSON::Object::Ptr getParamObj(const std::string& name) const;
    Poco::JSON::Array::Ptr getResultArray() const;

    SOAPObject& object;
    std::string operation;
    std::string method;
    Poco::Dynamic::Struct<std::string> params;
    Poco::Dynamic::Var result;
    // The text of a successful reply of executeKeepingReply().
    std::string reply;
    Poco::Timestamp serverTime;

    static const std::string CONTENT_TYPE_JSON;
    // Deepest nesting of a reply that is parsed; deeper replies are refused.
    static const std::size_t MAX_REPLY_DEPTH;

private:
    // Sends the request and reads the whole reply's body.
    std::string exchange(Poco::Net::HTTPResponse& response);
};

} // namespace Zida
