#pragma once

#include <Poco/Dynamic/Struct.h>
#include <Poco/Dynamic/Var.h>
#include <Poco/Timestamp.h>
#include <Poco/Types.h>

#include <string>

namespace Poco { namespace Data { class Session; } }

namespace Zida {

class ContentItem;

// The viewers' annotations of one item's project, kept as JSON texts in
// table Annotations2: one row per (project id, annotation id). Each
// annotation is a JSON object the library passes through untouched except
// for its "id" and "valid" members; a removed one stays stored with "valid"
// false, so the next synchronisation sends the removal too.
class Annotations {
public:
    using Annotation = Poco::Dynamic::Struct<std::string>;

    explicit Annotations(ContentItem* item);

    // The live annotations of the item's project as an array of structures,
    // in the order stored. A stored text that does not parse to an object,
    // or whose "valid" is not a truth value, fails the whole call.
    Poco::Dynamic::Var getAll() const;
    std::string getAllAsString() const;
    // Every stored annotation, the removed ones with "valid" false, so that
    // a viewer learns of a removal; the same failures as getAll.
    std::string getStoredAsString() const;

    // All three store with the current time, replacing the annotation of the
    // same "id"; remove stores a copy with "valid" false.
    void create(const Annotation& annotation);
    void update(const Annotation& annotation);
    void remove(const Annotation& annotation);

    // The one writer of the table: replaces the row of the project and
    // annotation id, or adds one. The last write wins whatever the times.
    // The caller holds the content manager's database lock, so that the
    // look-up and the write cannot be split by another writer.
    static void createOrUpdate(Poco::Data::Session& session, Poco::UInt64 projectId, const Poco::Timestamp& modified,
                               const Annotation& annotation);
    static void createOrUpdate(Poco::Data::Session& session, Poco::UInt64 projectId, const Poco::Timestamp& modified,
                               const std::string& json);

    // The members of a JSON object text.
    static Annotation strToStruct(const std::string& json);
    // The stored JSON form: "{ " members sorted by name, "name" : value,
    // separated by ", ", then " }"; arrays "[ " ... " ]".
    static std::string toJSON(const Poco::Dynamic::Var& value);

private:
    Poco::Dynamic::Var read(bool withRemoved) const;

    ContentItem* item;
};

} // namespace Zida
