#include "net/WebDialogFields.h"

#include "net/SOAPException.h"

#include "ShopTestSupport.h"

#include <Poco/Dynamic/Struct.h>

#include <gtest/gtest.h>

namespace {

using VornTest::jsonObject;
using Zida::WebDialogField;
using Zida::WebDialogFields;
using Pairs = std::list<std::pair<std::string, std::string>>;

// Fills all five keys that loading requires; tests for incomplete fields remove one afterwards.
Poco::JSON::Object::Ptr fieldObject(const std::string& id, const std::string& type, const std::string& values)
{
    return jsonObject({{"ID", id}, {"Type", type}, {"Name", "Name of " + id}, {"Description", "About " + id},
        {"Values", values}});
}

struct TypeCase {
    const char* wireName;
    WebDialogField::FieldType type;
};

class FieldType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FieldType, loadsFromItsExactWireName)
{
    const WebDialogField field(*fieldObject("f", GetParam().wireName, ""));
    EXPECT_EQ(field.type, GetParam().type);
}

// The match is case-sensitive, so "checkbox" is not a CheckBox. That name and the unknown "Slider"
// both load as Text instead of failing.
INSTANTIATE_TEST_SUITE_P(WebDialogField, FieldType,
    ::testing::Values(TypeCase{"Text", WebDialogField::Text}, TypeCase{"Password", WebDialogField::Password},
        TypeCase{"EMail", WebDialogField::EMail}, TypeCase{"CheckBox", WebDialogField::CheckBox},
        TypeCase{"ComboBox", WebDialogField::ComboBox}, TypeCase{"Link", WebDialogField::Link},
        TypeCase{"Label", WebDialogField::Label}, TypeCase{"checkbox", WebDialogField::Text},
        TypeCase{"Slider", WebDialogField::Text}));

TEST(WebDialogField, loadNeedsEveryKey)
{
    for (const char* key : {"ID", "Type", "Name", "Description", "Values"}) {
        Poco::JSON::Object::Ptr object = fieldObject("f", "Text", "");
        object->remove(key);
        EXPECT_THROW(WebDialogField{*object}, Poco::Exception) << key;
        // The key was just removed, so this puts it back with a null value: a null counts as
        // missing and must throw as well.
        object->set(key, Poco::Dynamic::Var());
        EXPECT_THROW(WebDialogField{*object}, Poco::Exception) << key << " null";
    }
}

// Differs from loading, where an unknown type name gives Text.
TEST(WebDialogField, defaultIsALabel)
{
    EXPECT_EQ(WebDialogField().type, WebDialogField::Label);
}

TEST(WebDialogField, sendsBackEverythingButTheDescription)
{
    const WebDialogField label("intro", WebDialogField::Label, "Welcome", "long text", "hello");
    using Sent = Poco::Dynamic::Struct<std::string>;
    // The extract names the exact type held by the Var and throws for any other, so this line also
    // pins down what prepareExecute returns.
    const Sent sent = label.prepareExecute().extract<Sent>();

    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent["ID"].toString(), "intro");
    EXPECT_EQ(sent["Type"].toString(), "Label");
    EXPECT_EQ(sent["Name"].toString(), "Welcome");
    EXPECT_EQ(sent["Values"].toString(), "hello");
    EXPECT_FALSE(sent.contains("Description"));

    // The value 42 matches no field type and so has no wire name; the Type member is then left
    // out, not sent empty.
    const WebDialogField unnamed("x", static_cast<WebDialogField::FieldType>(42), "n", "", "v");
    EXPECT_FALSE(unnamed.prepareExecute().extract<Sent>().contains("Type"));
}

// In the text the shown name stands before the equals sign and the sent value after it. The pairs
// are the other way round: "A=1" gives {"1", "A"}.
struct ValuesCase {
    const char* text;
    Pairs pairs;
};

class ValuesText : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(ValuesText, splitsIntoSentAndShownPairs)
{
    const WebDialogField field("c", WebDialogField::ComboBox, "Choice", "", GetParam().text);
    EXPECT_EQ(field.getUnsortedValues(), GetParam().pairs);
    // The collection is keyed by the sent value, so looking up "1" gives the shown text "A".
    const Poco::Net::NameValueCollection collection = field.getValues();
    EXPECT_EQ(collection.size(), GetParam().pairs.size());
    for (const auto& [sent, shown] : GetParam().pairs)
        EXPECT_EQ(collection.get(sent), shown);
}

// Spaces around names and values are trimmed, an empty text gives no pairs, and whatever follows a
// second equals sign is dropped.
INSTANTIATE_TEST_SUITE_P(WebDialogField, ValuesText,
    ::testing::Values(ValuesCase{"A=1&B=2", {{"1", "A"}, {"2", "B"}}},
        ValuesCase{" A = 1 & B=2 ", {{"1", "A"}, {"2", "B"}}}, ValuesCase{"", {}},
        ValuesCase{"A=1=x", {{"1", "A"}}}));

// An empty entry next to a good one is an error although a wholly empty text is not: "A=1&" splits
// into "A=1" and "", and the second part has no value to read. The pairs already found are not
// returned.
TEST(WebDialogField, anEntryWithoutEqualsSignFailsTheWholeCall)
{
    for (const char* text : {"A=1&", "A=1&B", "&A=1"}) {
        const WebDialogField field("c", WebDialogField::ComboBox, "Choice", "", text);
        EXPECT_THROW(field.getUnsortedValues(), Poco::RangeException) << text;
        EXPECT_THROW(field.getValues(), Poco::RangeException) << text;
    }
}

class WebDialog : public VornTest::ShopServiceFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
        items->add(fieldObject("mail", "EMail", "preset@example.com"));
        items->add(fieldObject("pass", "Password", ""));
        items->add(fieldObject("mail2", "EMail", "second@example.com"));
        items->add(fieldObject("news", "CheckBox", "0"));
        items->add(fieldObject("country", "ComboBox", "Germany=DE&France=FR"));
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account.dialogs["Register"] = jsonObject({{"title", std::string("Create an account")},
                {"iconURL", std::string("http://icons.example/register.png")},
                {"buttonText", std::string("Register")}, {"fieldItems", items}});
        });
    }

    WebDialogFields dialog{"Register", 77};
};

TEST_F(WebDialog, loadsTheFieldsInServiceOrder)
{
    dialog.load(&client, 0, 0);

    EXPECT_EQ(dialog.dialogTitle, "Create an account");
    EXPECT_EQ(dialog.dialogIconURL, "http://icons.example/register.png");
    EXPECT_EQ(dialog.dialogButtonText, "Register");
    ASSERT_EQ(dialog.fields.size(), 5u);
    EXPECT_EQ(dialog.fields[0].id, "mail");
    EXPECT_EQ(dialog.fields[4].type, WebDialogField::ComboBox);
    EXPECT_EQ(dialog.fields[0].description, "About mail");
    // The project and license ids passed as 0 do not appear in the query; the device id 77 comes
    // from the dialog's constructor.
    EXPECT_EQ(standIn.lastRequest().target, "/api2/dialog.json?deviceID=77&dialog=Register");
    EXPECT_EQ(dialog.getValueForFirstFieldOfType(WebDialogField::EMail), "preset@example.com");
    EXPECT_EQ(dialog.getValueForFirstFieldOfType(WebDialogField::Link), "");
    EXPECT_EQ(dialog.findWithType(WebDialogField::CheckBox) - dialog.fields.begin(), 3);
    EXPECT_EQ(dialog.findWithType(WebDialogField::Label), dialog.fields.end());
}

TEST_F(WebDialog, aSecondLoadReplacesTheFields)
{
    dialog.load(&client, 5, 6);
    dialog.load(&client, 0, 0);

    // Five and not ten: the second load clears the fields of the first. The first request shows
    // that load takes the project id before the license id.
    EXPECT_EQ(dialog.fields.size(), 5u);
    EXPECT_EQ(standIn.requests().front().target, "/api2/dialog.json?deviceID=77&dialog=Register&licenseID=6&projectID=5");
}

TEST_F(WebDialog, sendsTheEditedFieldsBack)
{
    dialog.load(&client, 0, 0);
    dialog.fields[1].values = "s3cret";
    dialog.fields[3].values = "1";
    // Replaces the list of choices with the one chosen: the last pair is {"FR", "France"}, and its
    // first part, "FR", is what the service expects.
    dialog.fields[4].values = dialog.fields[4].getUnsortedValues().back().first;

    const std::string message = dialog.execute(&client, 0, 9);

    EXPECT_EQ(message, "Thank you, Register was received.");
    const auto submissions = standIn.accountCopy().dialogSubmissions;
    ASSERT_EQ(submissions.size(), 1u);
    const Poco::JSON::Object::Ptr sent = submissions[0];
    EXPECT_EQ(sent->getValue<std::string>("dialog"), "Register");
    EXPECT_EQ(sent->getValue<std::string>("deviceID"), "77");
    // The project id was 0 and is left out of the submission, just as load leaves it out of the
    // query.
    EXPECT_FALSE(sent->has("projectID"));
    EXPECT_EQ(sent->getValue<std::string>("licenseID"), "9");
    const Poco::JSON::Array::Ptr fields = sent->getArray("fieldItems");
    ASSERT_EQ(fields->size(), 5u);
    for (unsigned int i = 0; i < fields->size(); ++i) {
        Poco::JSON::Object::Ptr field = fields->getObject(i);
        const WebDialogField& original = dialog.fields[i];
        EXPECT_EQ(field->getValue<std::string>("ID"), original.id);
        EXPECT_EQ(field->getValue<std::string>("Name"), original.name);
        EXPECT_EQ(field->getValue<std::string>("Values"), original.values);
        EXPECT_FALSE(field->has("Description"));
        // What was sent loads back into the same field (the description aside).
        field->set("Description", original.description);
        // The constructor refuses a field without a Description, which is why the one that was not
        // sent had to be put back first.
        const WebDialogField reloaded(*field);
        EXPECT_EQ(reloaded.type, original.type);
        EXPECT_EQ(reloaded.values, original.values);
    }
    EXPECT_EQ(fields->getObject(4)->getValue<std::string>("Values"), "FR");
}

TEST_F(WebDialog, aMalformedFieldFailsTheLoadAndKeepsTheFieldsBeforeIt)
{
    standIn.editAccount([](VornTest::ServiceAccount& account) {
        Poco::JSON::Array::Ptr items = account.dialogs["Register"]->getArray("fieldItems");
        items->getObject(2)->remove("Values");
    });

    EXPECT_THROW(dialog.load(&client, 0, 0), Poco::Exception);

    // Fields are added one by one as they are read, so the two before the damaged third remain. A
    // caller that catches the exception must not take the dialog for complete.
    EXPECT_EQ(dialog.fields.size(), 2u);
}

TEST_F(WebDialog, serviceErrorsReachTheCaller)
{
    WebDialogFields unknown("NoSuchDialog", 1);
    EXPECT_THROW(unknown.load(&client, 0, 0), Poco::Exception);

    standIn.failOperation("dialog", VornTest::ServiceStandIn::serviceError(500, "Closed"));
    EXPECT_THROW(dialog.execute(&client, 0, 0), Poco::Exception);

    // Without this the injected error could still answer the next load, and the throw would say
    // nothing about the missing fieldItems.
    standIn.clearFailures();
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.dialogs["Register"]->remove("fieldItems"); });
    EXPECT_THROW(dialog.load(&client, 0, 0), Poco::Exception);
}

} // namespace
