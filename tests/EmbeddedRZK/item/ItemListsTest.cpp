/*
 * Checks how item lists sort, group and section their items, and the text and item comparisons
 * behind that order. A list is driven by prepare with an expected count and a category, then
 * addItem for each item, then finish, after which its order is read. The category chooses the sort
 * keys and whether there are groups, while a sectioned list also takes a mode for showing group
 * titles. The fixture owns the items and categories, and the lists hold plain pointers to them.
 * The parameterised tests at the end compare texts, sort keys and item pairs directly, without a
 * list.
 */
#include "item/ContentCategory.h"
#include "item/ContentItem.h"
#include "item/ContentItemCompare.h"
#include "item/ContentItemList.h"
#include "item/GroupedContentItemList.h"
#include "item/SectionedContentItemList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Zida::ContentCategory;
using Zida::ContentItem;
using Zida::SectionedContentItemList;

using Pairs = std::vector<std::pair<std::string, std::string>>; // (section title, item title or "-")

class ItemLists : public ::testing::Test {
protected:
    // Makes an item the fixture owns; the pointer stays valid when the vector grows, because the
    // vector moves unique_ptrs and not items. The running number keeps the paths distinct. Every
    // item is ordered at 1 s, and the default access time of 0 means never opened, so its recent
    // date is then the order date.
    ContentItem* item(const std::string& title, const std::string& director = std::string(), Poco::Int64 accessSeconds = 0)
    {
        items.push_back(std::make_unique<ContentItem>(nullptr, Zida::URI("file", "/items/" + std::to_string(items.size())),
                                                      ContentItem::VideoArchive, false));
        ContentItem* made = items.back().get();
        made->Title = title;
        made->Director = director;
        made->OrderDate = Poco::Timestamp(1000000);
        made->LastAccessDate = Poco::Timestamp(accessSeconds * 1000000);
        return made;
    }

    // banana, Apple, apple pie, 42 Short Stories, Éclair and an empty title,
    // in an order that is none of the sorted ones.
    void addSixTitles(Zida::BaseContentItemList& list)
    {
        // The access times all differ, so ordering by date has one right answer. The É is a
        // separate literal because a hex escape would otherwise take in the "c" of "clair" as
        // another digit.
        for (ContentItem* added : {item("banana", "", 30), item("Apple", "", 10), item("apple pie", "", 50),
                                   item("42 Short Stories", "", 20), item("\xC3\x89" "clair", "", 40), item("", "", 60)})
            list.addItem(added);
    }

    // The six titles in a sectioned list of the mode, prepared for the category.
    Pairs sectionedSixTitles(int mode, const ContentCategory* category, int* modeAfterwards = nullptr)
    {
        SectionedContentItemList list;
        list.sectionMode = mode;
        list.prepare(6, category);
        addSixTitles(list);
        list.finish();
        if (modeAfterwards)
            *modeAfterwards = list.sectionMode;
        return pairs(list);
    }

    // A heading entry has a null item and is shown as "-", which keeps it apart from an item whose
    // title is empty.
    static Pairs pairs(const SectionedContentItemList& list)
    {
        Pairs result;
        for (const auto& entry : list)
            result.emplace_back(entry.first, entry.second ? entry.second->Title.load() : "-");
        return result;
    }

    static std::vector<std::string> titles(const std::vector<ContentItem*>& list)
    {
        std::vector<std::string> result;
        for (const ContentItem* entry : list)
            result.push_back(entry->Title);
        return result;
    }

    // Lists keep a pointer to their category, so these live in the fixture and outlast the lists
    // made inside the tests.
    ContentCategory recent{nullptr, ContentCategory::Recent};
    ContentCategory titlesNode{nullptr, ContentCategory::Titles};
    ContentCategory artists{nullptr, ContentCategory::Artists};
    ContentCategory shopCategory{nullptr, ContentCategory::ShopCategory, "345", "Films", 345};
    std::vector<std::unique_ptr<ContentItem>> items;
};

TEST_F(ItemLists, titlesWithTitleOnFirstItemCarryTheGroupKeys)
{
    // The key stands on the first item of a group and is empty on the rest, so "apple pie" has
    // none after "Apple". Titles that start with neither a digit nor an ASCII letter share
    // |Unknown|, which follows the letters because "|" sorts after "z".
    EXPECT_EQ(sectionedSixTitles(SectionedContentItemList::TitleOnFirstItem, &titlesNode),
              (Pairs{{"0-9", "42 Short Stories"}, {"A", "Apple"}, {"", "apple pie"}, {"B", "banana"},
                     {"|Unknown|", ""}, {"", "\xC3\x89" "clair"}}));
}

TEST_F(ItemLists, headingEntriesPrecedeEachGroup)
{
    // Six items and four headings give ten entries. The group title is on the heading alone, so
    // the items' own section titles are empty.
    EXPECT_EQ(sectionedSixTitles(SectionedContentItemList::HeadingEntries, &titlesNode),
              (Pairs{{"0-9", "-"}, {"", "42 Short Stories"}, {"A", "-"}, {"", "Apple"}, {"", "apple pie"},
                     {"B", "-"}, {"", "banana"}, {"|Unknown|", "-"}, {"", ""}, {"", "\xC3\x89" "clair"}}));
}

TEST_F(ItemLists, recentlyUsedHasNoSectionsAndShowsTheNewestFirst)
{
    // Starts at a value that is no mode, so the check below proves that it was written.
    int mode = -1;
    EXPECT_EQ(sectionedSixTitles(SectionedContentItemList::TitleOnFirstItem, &recent, &mode),
              (Pairs{{"", ""}, {"", "apple pie"}, {"", "\xC3\x89" "clair"}, {"", "banana"}, {"", "42 Short Stories"},
                     {"", "Apple"}}));
    EXPECT_EQ(mode, SectionedContentItemList::NoSections);
}

TEST_F(ItemLists, recentlyUsedFallsBackToTheOrderDateAndThenTheTitle)
{
    Zida::ContentItemList list;
    list.prepare(3, &recent);
    ContentItem* neverOpened = item("b never opened");
    // Never opened, so its order date of 5 s counts and beats the two opened at 4 s. Those two tie
    // and are ordered by title.
    neverOpened->OrderDate = Poco::Timestamp(5000000);
    list.addItem(item("c opened at 4", "", 4));
    list.addItem(neverOpened);
    list.addItem(item("a opened at 4", "", 4));
    list.finish();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"b never opened", "a opened at 4", "c opened at 4"}));
}

TEST_F(ItemLists, artistsDifferingOnlyInCaseShareAGroupOrderedByTitle)
{
    Zida::GroupedContentItemList list;
    // The count is just a hint: 0 is passed and five items follow.
    list.prepare(0, &artists);
    list.addItem(item("Zebra", "anna"));
    list.addItem(item("Moon", "Bob"));
    list.addItem(item("Alpha", "Anna"));
    list.addItem(item("Nobody's", ""));
    list.addItem(item("Late", "~tilde"));
    list.finish();
    ASSERT_EQ(list.size(), 4u);
    // The group keeps the spelling of the item added first, "anna", although "Alpha" by "Anna"
    // leads it after sorting.
    EXPECT_EQ(list.getTitle(0), "anna");
    EXPECT_EQ(titles(*list.getList(0)), (std::vector<std::string>{"Alpha", "Zebra"}));
    EXPECT_EQ(list.getTitle(1), "Bob");
    EXPECT_EQ(list.getTitle(2), "|Unknown|");
    EXPECT_EQ(titles(*list.getList(2)), (std::vector<std::string>{"Nobody's"}));
    // "~" is U+007E and "|" is U+007C, so this artist comes after the unknown group; the groups
    // are ordered by plain text with no special place for |Unknown|.
    EXPECT_EQ(list.getTitle(3), "~tilde");
    // One past the last group gives an empty title and a null list instead of failing.
    EXPECT_EQ(list.getTitle(4), "");
    EXPECT_EQ(list.getList(4), nullptr);
    EXPECT_EQ(list.getList(0)->category, &artists);
}

TEST_F(ItemLists, thePlainArtistListSortsByArtistThenTitle)
{
    Zida::ContentItemList list;
    list.prepare(4, &artists);
    // Director decides first and ignores case, so "z" by adam precedes both titles by Zed.
    list.addItem(item("b", "Zed"));
    list.addItem(item("z", "adam"));
    list.addItem(item("a", "Zed"));
    list.finish();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"z", "a", "b"}));
}

TEST_F(ItemLists, withoutCategoryThePlainListSortsByTitleAndTheOthersUseTheUnknownGroup)
{
    Zida::ContentItemList plain;
    plain.prepare(6, nullptr);
    addSixTitles(plain);
    plain.finish();
    // É lies beyond ASCII, so its title follows "banana" and is not filed under E.
    EXPECT_EQ(titles(plain), (std::vector<std::string>{"", "42 Short Stories", "Apple", "apple pie", "banana", "\xC3\x89" "clair"}));

    Zida::GroupedContentItemList grouped;
    grouped.prepare(6, nullptr);
    addSixTitles(grouped);
    grouped.finish();
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped.getTitle(0), Zida::GroupedContentItemList::GROUP_UNKNOWN);

    int mode = -1;
    const Pairs sectioned = sectionedSixTitles(SectionedContentItemList::HeadingEntries, nullptr, &mode);
    EXPECT_EQ(mode, SectionedContentItemList::HeadingEntries);
    // One heading plus the six items. Unlike Recent, a missing category leaves the mode as it was
    // set.
    EXPECT_EQ(sectioned.size(), 7u);
    EXPECT_EQ(sectioned.front(), (std::pair<std::string, std::string>{"|Unknown|", "-"}));
}

TEST_F(ItemLists, otherCategoriesGiveOneSortedRunWithoutTitles)
{
    SectionedContentItemList list;
    // Headings are asked for, yet this category has no groups, so the result holds just the two
    // items.
    list.sectionMode = SectionedContentItemList::HeadingEntries;
    list.prepare(2, &shopCategory);
    list.addItem(item("b"));
    list.addItem(item("A"));
    list.finish();
    EXPECT_EQ(pairs(list), (Pairs{{"", "A"}, {"", "b"}}));
}

TEST_F(ItemLists, aReusedListStartsAfreshAndFindsItsItems)
{
    SectionedContentItemList list;
    list.sectionMode = SectionedContentItemList::HeadingEntries;
    list.prepare(1, &titlesNode);
    list.addItem(item("old"));
    list.prepare(1, &titlesNode); // a prepare without finish leaves nothing behind
    ContentItem* one = item("one");
    list.addItem(one);
    list.finish();
    EXPECT_EQ(pairs(list), (Pairs{{"O", "-"}, {"", "one"}}));
    // The heading is entry 0, so the item is found at entry 1. The item looked up next is "old",
    // which the second prepare dropped.
    EXPECT_EQ(list.find(one), list.begin() + 1);
    EXPECT_EQ(list.find(items.front().get()), list.end());

    Zida::GroupedContentItemList grouped;
    grouped.prepare(0, &titlesNode);
    EXPECT_TRUE(grouped.empty());
    grouped.addItem(one);
    grouped.prepare(0, &titlesNode);
    EXPECT_TRUE(grouped.empty());

    Zida::ContentItemList plain;
    plain.prepare(10, &titlesNode);
    // For a plain list the count passed to prepare reserves room, so adding that many items does
    // not reallocate.
    EXPECT_GE(plain.capacity(), 10u);
    plain.addItem(one);
    plain.prepare(10, &titlesNode);
    EXPECT_TRUE(plain.empty());
}

struct TextCase {
    const char* a;
    const char* b;
    bool less;
};

class ListText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ListText, comparesCaseInsensitivelyByCodePoint)
{
    EXPECT_EQ(Zida::textLess(GetParam().a, GetParam().b), GetParam().less);
}

// "Apple" and "apple" are equal, so neither is less. Even a lower-case z, U+007A, is below "|",
// U+007C, which puts |Unknown| after the ASCII letters but before É. In the last case é and É fold
// to the same letter, and "a" against "b" decides.
INSTANTIATE_TEST_SUITE_P(Texts, ListText, ::testing::Values(
    TextCase{"apple", "Banana", true},
    TextCase{"Apple", "apple", false},
    TextCase{"apple", "apple pie", true},
    TextCase{"0-9", "A", true},
    TextCase{"Z", "|Unknown|", true},
    TextCase{"|Unknown|", "\xC3\x89" "clair", true},
    TextCase{"\xC3\xA9" "a", "\xC3\x89" "b", true}));

// The folded keys the lists sort by order exactly as the texts compare, in
// both directions, broken UTF-8 included.
class ListSortKey : public ::testing::TestWithParam<TextCase> {};

TEST_P(ListSortKey, ordersAsTheTextsCompare)
{
    const std::string a = GetParam().a;
    const std::string b = GetParam().b;
    // The first check ties the keys to the expected result, the rest tie them to textLess. Equal
    // keys must mean that neither text is less, or sorting by keys would break ties differently
    // from comparing the texts.
    EXPECT_EQ(Zida::textSortKey(a) < Zida::textSortKey(b), GetParam().less);
    EXPECT_EQ(Zida::textSortKey(a) < Zida::textSortKey(b), Zida::textLess(a, b));
    EXPECT_EQ(Zida::textSortKey(b) < Zida::textSortKey(a), Zida::textLess(b, a));
    EXPECT_EQ(Zida::textSortKey(a) == Zida::textSortKey(b), !Zida::textLess(a, b) && !Zida::textLess(b, a));
}

// A broken byte still counts as a character, so "a\xFF" is not less than its prefix "a", but it
// sorts below even U+0001. A lead byte without its continuation likewise precedes the complete é.
// The euro sign, U+20AC, precedes the four-byte U+1F3AC.
INSTANTIATE_TEST_SUITE_P(Texts, ListSortKey, ::testing::Values(
    TextCase{"apple", "Banana", true},
    TextCase{"Apple", "apple", false},
    TextCase{"apple", "apple pie", true},
    TextCase{"", "a", true},
    TextCase{"0-9", "A", true},
    TextCase{"Z", "|Unknown|", true},
    TextCase{"|Unknown|", "\xC3\x89" "clair", true},
    TextCase{"\xC3\xA9" "a", "\xC3\x89" "b", true},
    TextCase{"\xC3\x89" "CLAIR", "\xC3\xA9" "clair", false},
    TextCase{"a\xFF", "a", false},
    TextCase{"a\xFF", "a\x01", true},
    TextCase{"\xC3", "\xC3\xA9", true},
    TextCase{"\xE2\x82\xAC 5", "\xF0\x9F\x8E\xAC film", true},
    TextCase{"\xC5\xBF", "S", false}));

// The comparison object orders two items as the lists' sort does, in every
// category: each case is strictly ordered one way.
struct ItemOrderCase {
    int categoryType;
    const char* aTitle;
    const char* aDirector;
    Poco::Int64 aAccessSeconds;
    const char* bTitle;
    const char* bDirector;
    Poco::Int64 bAccessSeconds;
    bool aFirst;
};

class ItemOrder : public ItemLists, public ::testing::WithParamInterface<ItemOrderCase> {};

TEST_P(ItemOrder, comparesAsTheListsSort)
{
    const ItemOrderCase& c = GetParam();
    ContentItem* a = item(c.aTitle, c.aDirector, c.aAccessSeconds);
    ContentItem* b = item(c.bTitle, c.bDirector, c.bAccessSeconds);
    const Zida::ContentItemCompare compare(c.categoryType);
    EXPECT_EQ(compare(a, b), c.aFirst);
    // The reverse must give the opposite answer, so a pair that ties in every key cannot be used
    // as a case.
    EXPECT_EQ(compare(b, a), !c.aFirst);

    // Sorts from both starting orders, since one of them is already right and would pass even if
    // the sort did nothing.
    for (std::vector<ContentItem*> sorted : {std::vector<ContentItem*>{a, b}, std::vector<ContentItem*>{b, a}}) {
        Zida::sortContentItems(sorted, c.categoryType);
        EXPECT_EQ(sorted, c.aFirst ? (std::vector<ContentItem*>{a, b}) : (std::vector<ContentItem*>{b, a}));
    }
}

// Each row sets the deciding key against the others. Titles puts "apple" before "Banana" although
// director and access time point the other way. Artists uses the title once "Zed" and "zed" tie.
// Recent puts 50 s before 10 s and falls back to the title when both are 4 s. ShopCategory goes by
// title alone, so "A" wins although "b" has the earlier director and the later access.
INSTANTIATE_TEST_SUITE_P(Categories, ItemOrder, ::testing::Values(
    ItemOrderCase{ContentCategory::Titles, "apple", "Zed", 1, "Banana", "Adam", 9, true},
    ItemOrderCase{ContentCategory::Titles, "apple pie", "", 0, "Apple", "", 0, false},
    ItemOrderCase{ContentCategory::Titles, "\xC3\x89" "clair", "", 0, "zebra", "", 0, false},
    ItemOrderCase{ContentCategory::Artists, "z", "adam", 0, "a", "Zed", 0, true},
    ItemOrderCase{ContentCategory::Artists, "b", "Zed", 0, "a", "zed", 0, false},
    ItemOrderCase{ContentCategory::Artists, "a", "Zed", 0, "b", "zed", 0, true},
    ItemOrderCase{ContentCategory::Recent, "z", "", 50, "a", "", 10, true},
    ItemOrderCase{ContentCategory::Recent, "a", "", 10, "z", "", 50, false},
    ItemOrderCase{ContentCategory::Recent, "a", "", 4, "c", "", 4, true},
    ItemOrderCase{ContentCategory::ShopCategory, "b", "Adam", 90, "A", "Zed", 1, false}));

} // namespace
