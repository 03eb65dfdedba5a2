#include "item/Annotations.h"

#include "files/FileUtilities.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Array.h>

#include <sstream>
#include <vector>

using namespace Poco::Data::Keywords;

namespace Zida {

namespace {

// The stored form, shared with the account and every other device: objects
// as "{ " members sorted by name, each "name" : value, ", " between, " }";
// arrays as "[ " elements ", " between " ]"; null, numbers and booleans as
// their text.
void writeJSON(const Poco::Dynamic::Var& value, std::ostream& out)
{
    if (value.isEmpty()) {
        out << "null";
    } else if (value.type() == typeid(Annotations::Annotation)) {
        const auto& members = value.extract<Annotations::Annotation>();
        out << "{ ";
        const char* separator = "";
        for (const auto& member : members) {
            out << separator;
            writeStringValue(member.first, out) << " : ";
            writeJSON(member.second, out);
            separator = ", ";
        }
        out << " }";
    } else if (value.type() == typeid(std::vector<Poco::Dynamic::Var>)) {
        out << "[ ";
        const char* separator = "";
        for (const auto& element : value.extract<std::vector<Poco::Dynamic::Var>>()) {
            out << separator;
            writeJSON(element, out);
            separator = ", ";
        }
        out << " ]";
    } else if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
        writeJSON(Poco::JSON::Object::makeStruct(value.extract<Poco::JSON::Object::Ptr>()), out);
    } else if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
        writeJSON(Poco::JSON::Array::makeArray(value.extract<Poco::JSON::Array::Ptr>()), out);
    } else if (value.isString()) {
        writeStringValue(value.convert<std::string>(), out);
    } else {
        out << value.convert<std::string>();
    }
}

} // namespace

Annotations::Annotations(ContentItem* annotatedItem)
    : item(annotatedItem)
{
}

Poco::Dynamic::Var Annotations::getAll() const
{
    return read(false);
}

Poco::Dynamic::Var Annotations::read(bool withRemoved) const
{
    std::vector<std::string> texts;
    Poco::UInt64 projectId = item->ProjectId;
    Poco::Data::Session session(item->manager->getSession());
    session << "SELECT content FROM Annotations2 WHERE ProjectId=?", useRef(projectId), into(texts), now;

    std::vector<Poco::Dynamic::Var> found;
    for (const std::string& text : texts) {
        Annotation annotation = strToStruct(text);
        const bool live = !annotation.contains("valid") || annotation["valid"].convert<bool>();
        if (live || withRemoved)
            found.emplace_back(annotation);
    }
    return found;
}

std::string Annotations::getAllAsString() const
{
    return toJSON(getAll());
}

std::string Annotations::getStoredAsString() const
{
    return toJSON(read(true));
}

void Annotations::create(const Annotation& annotation)
{
    update(annotation);
}

void Annotations::update(const Annotation& annotation)
{
    Poco::Mutex::ScopedLock lock(item->manager->databaseLock());
    Poco::Data::Session session(item->manager->getSession());
    createOrUpdate(session, item->ProjectId, Poco::Timestamp(), annotation);
}

void Annotations::remove(const Annotation& annotation)
{
    Annotation removed = annotation;
    removed["valid"] = false;
    update(removed);
}

void Annotations::createOrUpdate(Poco::Data::Session& session, Poco::UInt64 projectId, const Poco::Timestamp& modified,
                                 const Annotation& annotation)
{
    Poco::UInt32 annotationId = 0;
    if (annotation.contains("id"))
        annotationId = annotation["id"].convert<Poco::UInt32>();
    const Poco::Int64 seconds = modified.epochMicroseconds() / Poco::Timestamp::resolution();
    const std::string content = toJSON(annotation);

    Poco::UInt64 rowId = 0;
    session << "SELECT id FROM Annotations2 WHERE ProjectId=? AND AnnotationId=?", useRef(projectId),
        useRef(annotationId), into(rowId), now;
    if (rowId != 0) {
        session << "UPDATE Annotations2 SET modified=?, content=? WHERE id=?", useRef(seconds), useRef(content),
            useRef(rowId), now;
        return;
    }
    session << "INSERT INTO Annotations2 (ProjectId, AnnotationId, modified, content)  VALUES (?, ?, ?, ?)",
        useRef(projectId), useRef(annotationId), useRef(seconds), useRef(content), now;
}

void Annotations::createOrUpdate(Poco::Data::Session& session, Poco::UInt64 projectId, const Poco::Timestamp& modified,
                                 const std::string& json)
{
    createOrUpdate(session, projectId, modified, strToStruct(json));
}

Annotations::Annotation Annotations::strToStruct(const std::string& json)
{
    Poco::JSON::Parser parser;
    const Poco::Dynamic::Var parsed = parser.parse(json);
    if (parsed.isEmpty())
        throw Poco::NullPointerException("annotation is null");
    return Poco::JSON::Object::makeStruct(parsed.extract<Poco::JSON::Object::Ptr>());
}

std::string Annotations::toJSON(const Poco::Dynamic::Var& value)
{
    std::ostringstream out;
    writeJSON(value, out);
    return out.str();
}

} // namespace Zida
