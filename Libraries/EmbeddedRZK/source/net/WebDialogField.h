#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/NameValueCollection.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace Zida {

// One control of a dialog the service describes: its kind, caption and
// value text, which the user interface fills before the dialog is sent back.
class WebDialogField {
public:
    // 32 bits wide, so any number a caller stores is a valid value.
    enum FieldType : std::int32_t { Text = 0, Password = 1, EMail = 2, CheckBox = 3, ComboBox = 4, Link = 5, Label = 6 };

    WebDialogField() = default;
    WebDialogField(const std::string& id, FieldType type, const std::string& name, const std::string& description,
        const std::string& values);
    explicit WebDialogField(const Poco::JSON::Object& object);

    // Every key is required; an unknown type name loads as Text.
    void load(const Poco::JSON::Object& object);
    // The wire names of the types, letter case significant.
    static const std::map<std::string, FieldType>& getFieldTypesMap();

    // The field as sent back: "ID", "Type", "Name", "Values"; never the
    // description.
    Poco::Dynamic::Var prepareExecute() const;

    // The entries "shown=sent" of the values text joined by "&", keyed by
    // the value sent; Poco::RangeException for an entry without "=".
    Poco::Net::NameValueCollection getValues() const;
    // The same entries in their order as (sent, shown).
    std::list<std::pair<std::string, std::string>> getUnsortedValues() const;

    std::string id;
    FieldType type = Label;
    std::string name;
    std::string description;
    std::string values;
};

} // namespace Zida
