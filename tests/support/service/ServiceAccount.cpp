/*
 * Fills a ServiceAccount with made-up JSON records: contents, shops, a subscription, news, shop
 * items, a dialog and codes. sample builds a complete account from the record functions, and
 * addSampleContent appends further contents to an existing one. Most values are derived from an
 * index or id, so a test can work out what to expect from the number alone. Addresses are formed
 * by appending to pictureBase, which therefore has to end with a slash.
 */
#include "support/service/ServiceAccount.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Format.h>
#include <Poco/Timespan.h>

namespace VornTest {

namespace {

// The order decides which type an index gets, and contentRecord's modulus must equal the number of
// entries.
const char* const contentTypes[] = {
    "vornDVD", "vornPackagePDF", "vornPackageHTML", "AudioCollection", "vornDVD_HD", "eBook", "vornDVD_VR"};

// The format has whole seconds only, so any fraction of the timestamp is lost in the text.
std::string isoTime(const Poco::Timestamp& time)
{
    return Poco::DateTimeFormatter::format(time, Poco::DateTimeFormat::ISO8601_FORMAT);
}

// A name given twice keeps its last value.
Poco::JSON::Object::Ptr object(std::initializer_list<std::pair<std::string, Poco::Dynamic::Var>> members)
{
    Poco::JSON::Object::Ptr result = new Poco::JSON::Object;
    for (const auto& [name, value] : members)
        result->set(name, value);
    return result;
}

} // namespace

// Derives a whole record from its index. Index 8 gives type "vornPackagePDF" (8 % 7 = 1),
// ProjectID 9, ShopID 3, DRM on, category 13 and year 1998. A contentType that is not empty
// replaces the type chosen by index and changes nothing else.
ServiceContent ServiceAccount::contentRecord(
    int index, const std::string& pictureBase, const Poco::Timestamp& modified, const std::string& contentType)
{
    const std::string type = contentType.empty() ? contentTypes[index % 7] : contentType;
    Poco::JSON::Array::Ptr entries = new Poco::JSON::Array;
    entries->add(object({{"Type", std::string("Author")}, {"Name", Poco::format("Author %d", index)}}));
    entries->add(object({{"Type", std::string("Directors")}, {"Name", Poco::format("Director %d", index)}}));
    Poco::JSON::Array::Ptr chapters = new Poco::JSON::Array;
    // The runtimes grow with the chapter's number: 60000, 120000 and 180000.
    for (int chapter = 1; chapter <= 3; ++chapter)
        chapters->add(object({{"Name", Poco::format("Chapter %d", chapter)}, {"Runtime", chapter * 60000}}));
    Poco::JSON::Array::Ptr categories = new Poco::JSON::Array;
    categories->add(object({{"Category", 10 + index % 5}}));

    Poco::JSON::Object::Ptr record = new Poco::JSON::Object;
    // Too large for 32 bits on purpose of the type: the value needs Poco::Int64 all the way, while
    // ProjectID stays small.
    record->set("LongProjectID", Poco::Int64(9000000000LL + index));
    record->set("ContentType", type);
    record->set("ProjectID", index + 1);
    record->set("ShopID", 1 + index % 3);
    record->set("DRM", index % 2 == 0);
    record->set("Title", Poco::format("Title %d", index));
    // Each index is one second later than the one before, so sorting by order date or by release
    // date gives the order of the indexes.
    record->set("OrderDate", isoTime(Poco::Timestamp::fromEpochTime(1500000000 + index)));
    record->set("ReleaseDate", isoTime(Poco::Timestamp::fromEpochTime(1400000000 + index)));
    record->set("ContentModifiedDate", isoTime(modified));
    record->set("PictureURL", Poco::format("%spictures/%d.jpg", pictureBase, index));
    record->set("Description", Poco::format("Description of title %d", index));
    record->set("AutoUpdate", 0);
    record->set("Tagging",
        object({{"Year", Poco::format("%d", 1990 + index % 30)}, {"Entries", entries}, {"ChapterDetails", chapters}}));
    record->set("Categories", categories);
    // The type and the modification time stand both in the JSON and beside it; whoever changes one
    // of them later has to change the other too.
    return ServiceContent{record, type, modified, std::string()};
}

// Numbering goes on from the contents already there: after 5 contents, a call for 3 adds the
// indexes 5, 6 and 7, so the project numbers do not repeat. A count of 0 adds nothing.
void ServiceAccount::addSampleContent(int count, const std::string& pictureBase)
{
    const int first = static_cast<int>(content.size());
    for (int index = first; index < first + count; ++index)
        content.push_back(contentRecord(index, pictureBase));
}

// Adds straight to the account's arrays, so a default-constructed ServiceAccount must already have
// them, empty but not null.
ServiceAccount ServiceAccount::sample(int contentCount, const std::string& pictureBase)
{
    ServiceAccount account;
    account.addSampleContent(contentCount, pictureBase);
    // Has a ProjectID and none of the other members contentRecord sets, and is kept apart from the
    // valid contents.
    account.invalidContent->add(object({{"ProjectID", 424242}}));
    account.shops->add(shopRecord(1, "Film Shop", false));
    account.shops->add(shopRecord(2, "Audio Shop", true));
    // The three dates are the moment of the call, so unlike the index-based dates they differ from
    // run to run.
    account.subscriptions->add(object({{"ID", 7}, {"Title", std::string("Monthly")},
        {"Description", std::string("All films")}, {"NextBillingDate", isoTime(Poco::Timestamp())},
        {"ChargeForNextBillingDate", 999}, {"Currency", std::string("EUR")},
        {"NextRenewalDue", isoTime(Poco::Timestamp())}, {"CancelationDate", isoTime(Poco::Timestamp())},
        {"Status", std::string("Active")}, {"Active", true}}));
    // Published well before any refresh of the test: the library keeps the
    // time of its last refresh in whole seconds, against which a post of the
    // same second could count as new once more.
    const Poco::Timestamp anHourAgo = Poco::Timestamp() - Poco::Timespan(3600, 0);
    account.news->add(object({{"publishDate", isoTime(anHourAgo)}, {"title", std::string("Welcome")},
        {"internalURL", pictureBase + "news/1"}, {"webURL", pictureBase + "news/1/web"}}));
    const std::string welcome = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Welcome</title></head>"
                                "<body><h1>Welcome</h1><p>Your films, audio books and e-books are in your library."
                                "</p></body></html>";
    // The keys are the post's internalURL and webURL without pictureBase; a change to either side
    // needs the same change on the other.
    account.pages["news/1"] = welcome;
    account.pages["news/1/web"] = welcome;
    Poco::JSON::Array::Ptr items = new Poco::JSON::Array;
    // Project 101 with its single licence gets licenseID 1011 and vendorID "product.1011".
    Poco::JSON::Object::Ptr recommended = shopItem("A film", 101, {{"Web", "9,99 EUR"}});
    // The window asks for the recommendations' pictures: at the stand-in too.
    recommended->set("imageURL", pictureBase + "pictures/shop-101.jpg");
    items->add(recommended);
    account.shopItems->add(shopItemCategory(1, "New", items));
    Poco::JSON::Array::Ptr fields = new Poco::JSON::Array;
    fields->add(object({{"ID", std::string("email")}, {"Type", std::string("EMail")}, {"Name", std::string("E-mail")},
        {"Description", std::string("Your address")}, {"Values", std::string()}}));
    // The dialog's one input field is the "email" entry built just above.
    account.dialogs["Register"] = object({{"title", std::string("Create an account")},
        {"iconURL", pictureBase + "icons/register.png"}, {"buttonText", std::string("Register")},
        {"fieldItems", fields}});
    account.actionTokens["ABC123"] = {{"Action", "SignUp"}, {"EMail", "new@example.com"}};
    account.redeemCodes["GIFT42"] = "Your code was redeemed.";
    return account;
}

// The category number follows from the id: shop 1 has 11, shop 2 has 12. The list of categories is
// present but empty.
Poco::JSON::Object::Ptr ServiceAccount::shopRecord(int id, const std::string& title, bool inAppPurchase)
{
    return object({{"shopID", id}, {"shopTitle", title}, {"shopDescription", "About " + title},
        {"shopUrl", Poco::format("http://shop.example/%d", id)}, {"shopIcon", std::string()}, {"categoryID", 10 + id},
        {"category", std::string("Films")}, {"inAppPurchases", inAppPurchase},
        {"categories", Poco::JSON::Array::Ptr(new Poco::JSON::Array)}});
}

// The record holds the caller's array itself, not a copy, so items added to it afterwards show up
// here too.
Poco::JSON::Object::Ptr ServiceAccount::shopItemCategory(int id, const std::string& title, Poco::JSON::Array::Ptr items)
{
    return object({{"title", title}, {"description", "All of " + title}, {"id", id},
        {"displayType", std::string("Default")}, {"hasMoreItems", false}, {"items", items}});
}

// Licence numbers start at ten times the project number plus one, in the order given: two licences
// of project 101 get 1011 and 1012. Up to ten licences stay clear of the next project's numbers,
// which begin at 1021. Without licences, licenseTypes is an empty array.
Poco::JSON::Object::Ptr ServiceAccount::shopItem(
    const std::string& title, int projectID, const std::vector<std::pair<std::string, std::string>>& licences)
{
    Poco::JSON::Array::Ptr options = new Poco::JSON::Array;
    int licenseID = projectID * 10;
    for (const auto& [type, price] : licences) {
        ++licenseID;
        options->add(object({{"description", type + " licence"}, {"licenseID", licenseID},
            {"vendorID", Poco::format("product.%d", licenseID)}, {"type", type}, {"price", price}}));
    }
    return object({{"title", title}, {"projectID", projectID},
        {"imageURL", Poco::format("http://images.example/%d.jpg?id=%d", projectID, projectID)},
        {"detailURL", Poco::format("http://shop.example/titles/%d", projectID)}, {"rating", 4.5},
        {"trailerURL", std::string()}, {"licenseTypes", options}});
}

} // namespace VornTest
