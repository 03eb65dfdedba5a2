#include "net/ContentRecordsHandler.h"
#include "net/JSONTreeHandler.h"
#include "net/ServiceContentRecord.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Zida::ServiceContentRecord;

// A value as the item would read it: empty, or its text.
std::string text(const Poco::Dynamic::Var& value)
{
    return value.isEmpty() ? std::string("<empty>") : value.convert<std::string>();
}

std::vector<std::string> describe(const ServiceContentRecord::List& list)
{
    std::vector<std::string> out{std::to_string(static_cast<int>(list.shape))};
    for (const auto& element : list.elements)
        out.push_back(element.isObject ? text(element.first) + "/" + text(element.second) : "not an object");
    return out;
}

// Everything a record read from a page holds, in one comparable list.
std::vector<std::string> describe(const ServiceContentRecord& record)
{
    std::vector<std::string> out{record.isObject ? "object" : "no object"};
    for (const auto* value : {&record.LongProjectID, &record.ContentType, &record.ProjectID, &record.ShopID,
                              &record.DRM, &record.Title, &record.OrderDate, &record.ReleaseDate,
                              &record.ContentModifiedDate, &record.PictureURL, &record.Description,
                              &record.AutoUpdate, &record.Year})
        out.push_back(text(*value));
    out.push_back("tagging " + std::to_string(static_cast<int>(record.Tagging)));
    for (const auto* list : {&record.Entries, &record.ChapterDetails, &record.Categories}) {
        const auto listed = describe(*list);
        out.insert(out.end(), listed.begin(), listed.end());
    }
    return out;
}

// The page read as it is parsed, and parsed into a tree first: the records
// must hold the same.
void expectSameAsFromTree(const std::string& page)
{
    Zida::ContentRecordsHandler::Ptr handler = new Zida::ContentRecordsHandler;
    Poco::JSON::Parser(handler).parse(page);
    ASSERT_TRUE(handler->isList());

    const Poco::JSON::Array::Ptr tree =
        Poco::JSON::Parser(new Zida::JSONTreeHandler).parse(page).extract<Poco::JSON::Array::Ptr>();
    ASSERT_EQ(handler->records().size(), tree->size());
    for (unsigned i = 0; i < tree->size(); ++i) {
        const Poco::JSON::Object::Ptr object = tree->getObject(i);
        const ServiceContentRecord expected = object ? ServiceContentRecord::fromObject(*object) : ServiceContentRecord();
        EXPECT_EQ(handler->records()[i].isObject, !object.isNull()) << i;
        if (object) {
            EXPECT_EQ(describe(handler->records()[i]), describe(expected)) << i;
        }
    }
}

class ContentRecords : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentRecords, holdWhatTheParsedTreeHolds)
{
    expectSameAsFromTree(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pages, ContentRecords, ::testing::Values(
    R"([])",
    R"([{"LongProjectID": 9000000001, "ContentType": "vornDVD", "ProjectID": 17, "ShopID": 3, "DRM": true,
        "Title": "A Film", "OrderDate": "2020-01-02T03:04:05+01:00", "ReleaseDate": 1500000000000000,
        "ContentModifiedDate": "2021-04-14T10:00:00Z", "PictureURL": "http://127.0.0.1/p.jpg",
        "Description": "About it", "AutoUpdate": 0, "Categories": [{"Category": 10}, {"Category": 258}],
        "Tagging": {"Year": "1999", "Entries": [{"Type": "Author", "Name": "An Author"},
            {"Type": "Directors", "Name": "A Director"}],
            "ChapterDetails": [{"Name": "Opening", "Runtime": 60000}, {"Name": "Finale", "Runtime": 120000}]}}])",
    // unread members of any shape are passed over, also ones named as read ones further down
    R"([{"Extra": {"Title": "not this", "Tagging": {"Year": 1}}, "Title": "this", "More": [[1], {"a": [2]}],
        "Tagging": {"Other": {"Entries": 5}, "Year": 2001, "Entries": [{"Type": "Author", "Name": "N", "x": [1]}]}}])",
    // values of unexpected shapes under read keys, read as the tree reads them
    R"([{"Title": {"b": [1, 2.5, null, true], "a": "x"}, "ProjectID": [7], "DRM": 1, "ShopID": "4",
        "Tagging": {"Year": {"y": 1}, "ChapterDetails": [{"Name": ["n"], "Runtime": "60"}]}}])",
    // lists and tagging of the wrong kind, null or missing; elements that are no objects
    R"([{"Categories": {"Category": 1}, "Tagging": [1]}, {"Categories": null, "Tagging": null},
        {"Categories": 5, "Tagging": "text"}, {"Categories": [1, "a", [2], {"Category": 3}, null]},
        {"Tagging": {"Entries": {"Type": "Author"}, "ChapterDetails": null}}])",
    // a member given twice counts with its last value
    R"([{"Title": "first", "Title": "second", "Categories": [{"Category": 1}], "Categories": [],
        "Tagging": {"Year": "1"}, "Tagging": {"Entries": []}}])",
    // page elements that are no records
    R"([1, "two", null, [3], {"Title": "four"}])"));

TEST(ContentRecordsReply, thatIsNoListSaysSo)
{
    Zida::ContentRecordsHandler::Ptr handler = new Zida::ContentRecordsHandler;
    Poco::JSON::Parser(handler).parse(R"({"records": [{"Title": "x"}]})");
    EXPECT_FALSE(handler->isList());
    EXPECT_TRUE(handler->records().empty());
}

} // namespace
