/*
 * Converts a dialog control between the service's JSON, the members a user interface edits, and
 * the structure sent back. The type travels as a name and is held as a number, so loading and
 * sending both go through the one table of names. The values text stays unparsed in its member;
 * the two getters split it anew on each call, so they follow later edits and a malformed text
 * fails there, not while loading.
 */
#include "net/WebDialogField.h"

#include "net/JSONFields.h"

#include <Poco/Dynamic/Struct.h>
#include <Poco/Exception.h>
#include <Poco/StringTokenizer.h>

namespace Zida {

namespace {

// Blanks around pieces are cut but empty pieces are kept, so "a=1&&b=2" fails on its middle piece.
const Poco::StringTokenizer::Options pieceOptions = Poco::StringTokenizer::TOK_TRIM;

// Every entry of a values text as (sent, shown), in order.
std::list<std::pair<std::string, std::string>> splitValues(const std::string& text)
{
    std::list<std::pair<std::string, std::string>> entries;
    // An empty text means no entries, not one entry lacking its "=".
    if (text.empty())
        return entries;
    const Poco::StringTokenizer pieces(text, "&", pieceOptions);
    for (const std::string& piece : pieces) {
        const Poco::StringTokenizer parts(piece, "=", pieceOptions);
        if (parts.count() < 2)
            throw Poco::RangeException("Dialog value without \"=\"", piece);
        // The text has the shown part first and the pair has it second: "Germany=DE&France=FR"
        // gives (DE, Germany), (FR, France).
        entries.emplace_back(parts[1], parts[0]);
    }
    return entries;
}

} // namespace

WebDialogField::WebDialogField(const std::string& id, FieldType type, const std::string& name,
    const std::string& description, const std::string& values)
    : id(id)
    , type(type)
    , name(name)
    , description(description)
    , values(values)
{
}

WebDialogField::WebDialogField(const Poco::JSON::Object& object)
{
    load(object);
}

void WebDialogField::load(const Poco::JSON::Object& object)
{
    // Members are assigned one by one, so a key that fails leaves those before it already
    // overwritten.
    id = JSONFields::required<std::string>(object, "ID");
    const std::string typeName = JSONFields::required<std::string>(object, "Type");
    name = JSONFields::required<std::string>(object, "Name");
    description = JSONFields::required<std::string>(object, "Description");
    values = JSONFields::required<std::string>(object, "Values");
    const auto& types = getFieldTypesMap();
    const auto found = types.find(typeName);
    type = found == types.end() ? Text : found->second;
}

const std::map<std::string, WebDialogField::FieldType>& WebDialogField::getFieldTypesMap()
{
    static const std::map<std::string, FieldType> types{{"Text", Text}, {"Password", Password}, {"EMail", EMail},
        {"CheckBox", CheckBox}, {"ComboBox", ComboBox}, {"Link", Link}, {"Label", Label}};
    return types;
}

Poco::Dynamic::Var WebDialogField::prepareExecute() const
{
    Poco::Dynamic::Struct<std::string> field;
    field.insert("ID", id);
    // The table is keyed by name, so the number is looked up by a scan; a number outside the table
    // leaves "Type" out.
    for (const auto& [wireName, fieldType] : getFieldTypesMap()) {
        if (fieldType == type)
            field.insert("Type", wireName);
    }
    field.insert("Name", name);
    field.insert("Values", values);
    return field;
}

Poco::Net::NameValueCollection WebDialogField::getValues() const
{
    // This collection compares names without letter case, and add keeps entries with equal names
    // instead of replacing them.
    Poco::Net::NameValueCollection collection;
    for (const auto& [sent, shown] : splitValues(values))
        collection.add(sent, shown);
    return collection;
}

std::list<std::pair<std::string, std::string>> WebDialogField::getUnsortedValues() const
{
    return splitValues(values);
}

} // namespace Zida
