// libFuzzer target: the fast JSON reader that takes the catalogue's pages,
// against Poco's parser, which it must read exactly as. Whatever text the
// fast reader takes, Poco's parser must take too, with the very same calls
// to its handler; and the catalogue's record handler must come out of both
// with the same records. Any difference aborts. Input: a reply body. As the
// request layer does, only a text that begins with an object or an array is
// compared; any other is still read by the fast reader, for the sanitizers.
#include "support/JSONCallLog.h"

#include "net/ContentRecordsHandler.h"
#include "net/JSONSAXReader.h"
#include "net/SOAPRequest.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::size_t depth = Zida::SOAPRequest::MAX_REPLY_DEPTH;

// Reads the text with Poco's parser into the handler; false when it refuses.
bool pocoReads(const std::string& text, const Poco::JSON::Handler::Ptr& handler)
{
    Poco::JSON::Parser parser(handler);
    parser.setDepth(depth);
    try {
        parser.parse(text);
    } catch (const Poco::Exception&) {
        return false;
    }
    return true;
}

std::string describe(const Poco::Dynamic::Var& value)
{
    if (value.isEmpty())
        return "-";
    return std::string(value.type().name()) + ":" + value.convert<std::string>();
}

std::string describe(const Zida::ServiceContentRecord::List& list)
{
    std::string text = std::to_string(static_cast<int>(list.shape));
    for (const auto& element : list.elements)
        text += "(" + std::to_string(element.isObject) + describe(element.first) + "," + describe(element.second) + ")";
    return text;
}

std::string describe(const Zida::ServiceContentRecord& r)
{
    std::string text = std::to_string(r.isObject) + std::to_string(static_cast<int>(r.Tagging));
    for (const Poco::Dynamic::Var* value :
         {&r.LongProjectID, &r.ContentType, &r.ProjectID, &r.ShopID, &r.DRM, &r.Title, &r.OrderDate, &r.ReleaseDate,
          &r.ContentModifiedDate, &r.PictureURL, &r.Description, &r.AutoUpdate, &r.Year})
        text += "|" + describe(*value);
    for (const auto* list : {&r.Entries, &r.ChapterDetails, &r.Categories})
        text += "|" + describe(*list);
    return text;
}

std::string describe(Zida::ContentRecordsHandler& handler)
{
    std::string text = handler.isList() ? "list" : "no list";
    for (const auto& record : handler.records())
        text += "\n" + describe(record);
    return text;
}

void compareRecords(const std::string& text)
{
    Zida::ContentRecordsHandler::Ptr fast = new Zida::ContentRecordsHandler;
    if (!Zida::JSONSAXReader::read(text, *fast, depth))
        return;
    Zida::ContentRecordsHandler::Ptr poco = new Zida::ContentRecordsHandler;
    if (!pocoReads(text, poco) || describe(*fast) != describe(*poco))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VornTest::JSONCallLog fastCalls;
    const bool fastRead = Zida::JSONSAXReader::read(text, fastCalls, depth);
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || (text[start] != '{' && text[start] != '['))
        return 0;
    if (fastRead) {
        Poco::SharedPtr<VornTest::JSONCallLog> pocoCalls = new VornTest::JSONCallLog;
        if (!pocoReads(text, pocoCalls) || pocoCalls->calls != fastCalls.calls)
            std::abort();
    }
    compareRecords(text);
    return 0;
}
