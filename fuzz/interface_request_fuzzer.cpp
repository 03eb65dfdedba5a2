// libFuzzer target: what the viewer pages send to the playback server's
// interface calls and what it answers them. The first input byte picks the
// part, the rest is its input: an annotation request body, the query of a
// resume-data request, a bookmark address, or preferences (name and value
// pairs separated by NUL bytes) written and answered as the preferences
// JSON. Besides sanitizer reports, an answer that does not read back as
// the JSON it stands for is a finding.
#include "FuzzSupport.h"

#include "item/Annotations.h"
#include "item/Bookmark.h"
#include "manager/ContentManager.h"
#include "manager/Preferences.h"
#include "playback/PlaybackInterfaceRequests.h"

#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Part { AnnotationBody, ResumeQuery, BookmarkAddress, PreferencesAnswer, PartCount };

bool plainASCII(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

Poco::JSON::Object::Ptr parseObject(const std::string& json)
{
    return Poco::JSON::Parser().parse(json).extract<Poco::JSON::Object::Ptr>();
}

// The stored form of an annotation must read back as itself.
void annotationBody(const std::string& body)
{
    Zida::Annotations::Annotation annotation;
    try {
        annotation = Zida::PlaybackInterfaceRequests::annotationOf(body);
    } catch (const Poco::Exception&) {
        return;
    }
    const std::string stored = Zida::Annotations::toJSON(annotation);
    if (!plainASCII(stored))
        return;
    if (Zida::Annotations::toJSON(Zida::Annotations::strToStruct(stored)) != stored)
        std::abort();
}

void resumeQuery(const std::string& rawQuery)
{
    Zida::Bookmark bookmark;
    try {
        Poco::Net::HTMLForm query;
        query.read(rawQuery);
        Zida::PlaybackInterfaceRequests::applyResumeQuery(query, bookmark);
    } catch (const Poco::Exception&) {
        return;
    }
    const std::string answer = Zida::PlaybackInterfaceRequests::resumePoint(bookmark);
    if (!plainASCII(bookmark.dataAsString()))
        return;
    const Poco::JSON::Object::Ptr point = parseObject(answer);
    if (point->getValue<std::string>("data") != bookmark.dataAsString() ||
        point->getValue<int>("position") != bookmark.position || point->getValue<int>("chapter") != bookmark.chapter)
        std::abort();
}

void preferencesAnswer(const std::string& input)
{
    std::vector<std::pair<std::string, std::string>> written;
    Zida::Preferences preferences(&fuzzCatalogue());
    std::string::size_type start = 0;
    while (start < input.size()) {
        std::string::size_type end = input.find('\0', start);
        const std::string name = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() : end + 1;
        end = input.find('\0', start);
        const std::string value = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() : end + 1;
        preferences.write(name, value);
        written.emplace_back(name, value);
    }
    const std::string answer = preferences.toJSON();
    Poco::Data::Session session(fuzzCatalogue().getSession());
    session << "DELETE FROM Preferences", Poco::Data::Keywords::now;
    if (!plainASCII(input))
        return;
    const Poco::JSON::Object::Ptr object = parseObject(answer);
    // The last write of a name replaced the earlier ones.
    std::set<std::string> checked;
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (checked.insert(it->first).second && object->getValue<std::string>(it->first) != it->second)
            std::abort();
    }
    if (object->size() != checked.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<Part>(data[0] % PartCount)) {
    case AnnotationBody: annotationBody(input); break;
    case ResumeQuery: resumeQuery(input); break;
    case BookmarkAddress:
        try {
            Zida::Bookmark(input).dataAsString();
        } catch (const Poco::Exception&) {
        }
        break;
    default: preferencesAnswer(input); break;
    }
    return 0;
}
