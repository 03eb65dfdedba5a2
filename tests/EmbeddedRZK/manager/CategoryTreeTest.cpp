#include "CloudTestSupport.h"
#include "ManagerTestSupport.h"

#include "files/ProtectedMediaHelper.h"
#include "item/ContentCategory.h"
#include "item/ContentItem.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Poco::Data::Keywords;
using Zida::ContentCategory;
using Zida::ContentItem;
using Zida::ContentItemChange;
using Zida::ContentManager;

namespace {

// A copy of the tree without pointers, so that an expected tree can be written as a literal and
// compared as a whole.
struct Category {
    std::string name; // the identifier, and the display name where one is set
    std::vector<Category> children;
};

// The vectors compare their elements with this same operator, down to the leaves, and the order of
// children counts.
bool operator==(const Category& a, const Category& b)
{
    return a.name == b.name && a.children == b.children;
}

// Lets GoogleTest print a tree that differs. The node categories with the child Drama=10 appears
// as "categories(Drama=10 )".
std::ostream& operator<<(std::ostream& out, const Category& c)
{
    out << c.name;
    if (!c.children.empty()) {
        out << "(";
        for (const Category& child : c.children)
            out << child << " ";
        out << ")";
    }
    return out;
}

// The tree as identifiers ("title=id" for nodes with a display name), and a
// check that every parent pointer leads to the node holding the child.
Category shape(const ContentCategory& node)
{
    // A node shown as Drama with the identifier 10 becomes "Drama=10", the view recent has no
    // display name and stays "recent", and the root becomes an empty string.
    Category result{node.displayName.empty() ? node.identifier : node.displayName + "=" + node.identifier, {}};
    for (const ContentCategory& child : node.children) {
        // Compares addresses, so both loops have to go by reference. Copying or moving nodes
        // without setting their parent pointers again would be noticed here.
        EXPECT_EQ(child.parent, &node) << "parent of " << child.identifier;
        result.children.push_back(shape(child));
    }
    return result;
}

// A manager whose catalogue holds shops, shop categories and items carrying
// category ids, reopened so that it starts from the stored rows.
class CategoryTree : public ::testing::Test {
protected:
    CategoryTree()
    {
        // Creates the tables, so that the helpers can insert rows before the first reopen().
        fixture.manager->initDataBase();
    }

    ~CategoryTree() override
    {
        unsubscribe();
    }

    ContentManager& manager() { return *fixture.manager; }

    void addShop(int id, const std::string& title)
    {
        Poco::Data::Session session(manager().getSession());
        session << "INSERT INTO Shops (id, Title, Description, URL, Category, CategoryDesc, Icon, InAppPurchase) "
                   "VALUES(?, ?, '', '', 0, '', NULL, 0)",
            bind(id), bind(title), now;
    }

    void addShopCategory(int shop, int cloudId, const std::string& name, int parent = 0)
    {
        Poco::Data::Session session(manager().getSession());
        session << "INSERT INTO ShopCategories (Shop, Parent, CloudID, Name) VALUES(?, ?, ?, ?)", bind(shop),
            bind(parent), bind(cloudId), bind(name), now;
    }

    // The item object ends with this call and just its row stays, which the next reopen() reads.
    // The counter gives each item a file name of its own.
    void storeItemInCategories(const std::vector<std::uint32_t>& categories)
    {
        ContentItem item(&manager(), Zida::URI("file", "/content/" + std::to_string(++stored)), ContentItem::VideoArchive,
                         false);
        item.Categories = categories;
        item.DBinsert();
    }

    void execute(const std::string& sql)
    {
        Poco::Data::Session session(manager().getSession());
        session << sql, now;
    }

    // One shop whose category "Drama" (10) an item carries, shown.
    void showOneShopCategory()
    {
        addShop(1, "Film Shop");
        addShopCategory(1, 10, "Drama");
        storeItemInCategories({10});
        reopen();
        manager().updateCategories();
    }

    // A fresh manager on the same catalogue, with its items (and the
    // category ids in use) loaded.
    void reopen()
    {
        // The delegates have to leave the old manager before the assignment below deletes it.
        unsubscribe();
        fixture.manager = std::make_unique<ContentManager>();
        manager().setStatusPath(fixture.statusPath());
        manager().initDataBase();
        // Subscribing after initDataBase() keeps events of the opening out of the lists that the
        // tests compare.
        manager().categoriesUpdated += Poco::delegate(this, &CategoryTree::onUpdated);
        manager().itemChanged += Poco::delegate(this, &CategoryTree::onChange);
        subscribed = true;
    }

    void unsubscribe()
    {
        // Before the first reopen() nothing is subscribed, and the destructor calls this as well,
        // so a second call has to do nothing.
        if (!subscribed)
            return;
        // Poco compares delegates by object and method, so a newly made one removes the one that
        // was added.
        manager().categoriesUpdated -= Poco::delegate(this, &CategoryTree::onUpdated);
        manager().itemChanged -= Poco::delegate(this, &CategoryTree::onChange);
        subscribed = false;
    }

    Category tree() { return shape(manager().rootCategory()); }

    // The flag tells whether a categories node is shown after the update.
    void onUpdated(const void*, const bool& shown) { events.push_back(shown); }
    void onChange(const void*, const ContentItemChange& change) { changes.push_back(change); }

    // Declared first and so destroyed last: the manager goes after the lists, and the destructor
    // has to unsubscribe before that.
    VornTest::ManagerFixture fixture;
    bool subscribed = false;
    std::vector<bool> events;
    std::vector<ContentItemChange> changes;
    int stored = 0;
};

const Category recent{"recent", {}};
const Category titles{"titles", {}};
const Category artists{"artists", {}};
const Category disc{"disc", {}};
const Category drama{"categories", {Category{"Drama=10", {}}}};

TEST_F(CategoryTree, aNewManagerHoldsTheThreeFixedViews)
{
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists}}));
}

// The item carries category 10, but no shop gives it a name. The event is raised all the same,
// with false, although the tree looks as before.
TEST_F(CategoryTree, withoutShopsThereIsNoCategoriesNode)
{
    storeItemInCategories({10});
    reopen();
    manager().updateCategories();
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists}}));
    EXPECT_EQ(events, std::vector<bool>{false});
}

// With a single shop its own level is left out. Drama (30) stands before Horror (10) because its
// row was inserted first, Comedy is missing because no item carries 20, and the category 10 that
// two items carry appears once.
TEST_F(CategoryTree, oneShopShowsItsCategoriesInUseDirectlyInTableOrder)
{
    addShop(1, "Film Shop");
    addShopCategory(1, 30, "Drama");
    addShopCategory(1, 20, "Comedy");
    addShopCategory(1, 10, "Horror", 30); // the hierarchy is flattened
    addShopCategory(2, 20, "Another shop's");
    storeItemInCategories({10, 30});
    storeItemInCategories({10});
    reopen();

    manager().updateCategories();

    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists,
        Category{"categories", {Category{"Drama=30", {}}, Category{"Horror=10", {}}}}}}));
    EXPECT_EQ(events, std::vector<bool>{true});
    // Paths are made of identifiers, not of the names shown.
    EXPECT_EQ(manager().rootCategory().findByPath("/categories/30")->cloudId, 30);
}

// With two shops each gets a node, sorted by title: Audio Books (2) comes before Zebra Films (1).
// No item carries Poetry, so its shop is shown without children.
TEST_F(CategoryTree, twoShopsAreShownByTitleAlsoWithoutCategoriesInUse)
{
    addShop(1, "Zebra Films");
    addShop(2, "Audio Books");
    addShopCategory(1, 11, "Drama");
    addShopCategory(2, 21, "Poetry");
    storeItemInCategories({11});
    reopen();

    manager().updateCategories();

    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists,
        Category{"categories", {Category{"Audio Books=2", {}}, Category{"Zebra Films=1", {Category{"Drama=11", {}}}}}}}}));
    EXPECT_EQ(events, std::vector<bool>{true});
    const ContentCategory* shop = manager().rootCategory().findByPath("/categories/1");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->type, ContentCategory::Shop);
    EXPECT_EQ(shop->cloudId, 1);
}

TEST_F(CategoryTree, aCategoryAppearsOnceAnItemCarriesIt)
{
    addShop(1, "Film Shop");
    addShopCategory(1, 10, "Drama");
    addShopCategory(1, 20, "Comedy");
    storeItemInCategories({10});
    reopen();
    manager().updateCategories();
    EXPECT_EQ(manager().rootCategory().findByPath("/categories/20"), nullptr);

    storeItemInCategories({20});
    // The new item was written past the manager's loaded items; without reopening, category 20
    // would not count as in use.
    reopen();
    manager().updateCategories();
    EXPECT_NE(manager().rootCategory().findByPath("/categories/20"), nullptr);
}

// The item still carries category 10, and the manager is not reopened: deleting the shops is
// enough, as the update reads their tables again.
TEST_F(CategoryTree, categoriesVanishWhenTheShopsAreGone)
{
    showOneShopCategory();
    execute("DELETE FROM Shops");
    execute("DELETE FROM ShopCategories");
    manager().updateCategories();
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists}}));
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

// The update has to read everything before it replaces a shown node. If it cleared the old
// categories first, the failing read would leave the user without them.
TEST_F(CategoryTree, aFailedReadKeepsTheShownCategoriesAndRaisesNoEvent)
{
    showOneShopCategory();
    execute("DROP TABLE ShopCategories");
    EXPECT_THROW(manager().updateCategories(), Poco::Exception);
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists, drama}}));
    EXPECT_EQ(events, std::vector<bool>{true});
}

TEST_F(CategoryTree, aMediumWithMetaFilesSwitchesTheDiscViewOn)
{
    reopen();
    const std::string medium = fixture.dir.file("media/DISC");
    fixture.dir.write("media/DISC/film.vrxi", "<MetaVornDVD/>");
    // Constructing the helper is the whole action under test: it finds the meta file on the medium
    // and activates the disc view of the manager it was given.
    const Zida::ProtectedMediaHelper helper(&manager(), medium, "");
    EXPECT_EQ(helper.metaFiles.size(), 1u);
    EXPECT_EQ(manager().discPath(), medium);
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists, disc}}));
}

TEST_F(CategoryTree, theDiscNodeStandsBetweenArtistsAndCategoriesWhileADiscIsActive)
{
    showOneShopCategory();
    manager().setStatus(ContentManager::Ready);
    // Cleared after the change of status, so that just the changes of the disc view are counted
    // below.
    changes.clear();

    manager().activateDiscCategory(fixture.dir.file("media/DISC"));
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists, disc, drama}}));
    EXPECT_EQ(manager().discPath(), fixture.dir.file("media/DISC"));
    EXPECT_TRUE(changes.empty());

    manager().activateDiscCategory("");
    EXPECT_EQ(tree(), (Category{"", {recent, titles, artists, drama}}));
    // Starting the disc view announces nothing, while ending it sends one removal without an item,
    // which stands for the view as a whole.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, ContentItemChange::Removed);
    EXPECT_EQ(changes[0].item, nullptr);
    EXPECT_EQ(changes[0].message, "");
}

TEST_F(CategoryTree, endingTheDiscViewDropsTheItemsOnTheMediumOnceReady)
{
    reopen();
    const std::string medium = fixture.dir.file("media/DISC");
    manager().activateDiscCategory(medium);
    // While the manager updates, items are merely marked as invalid; the deletion waits for
    // clean() in the state Ready.
    manager().setStatus(ContentManager::Updating);
    const std::string onDisc = fixture.dir.write("media/disc/film.mp4", "film"); // other letter case
    // This folder's name begins with that of the medium. A plain comparison of the beginning would
    // take its file for one on the disc, so the match has to end at a folder boundary.
    const std::string elsewhere = fixture.dir.write("media/DISC 2/film.mp4", "film");
    ContentItem* discItem = manager().requestItemForFileName(onDisc, true);
    ContentItem* otherItem = manager().requestItemForFileName(elsewhere, true);
    ASSERT_NE(discItem, nullptr);
    ASSERT_NE(otherItem, nullptr);
    EXPECT_EQ(discItem->StorageStatus, ContentItem::RemovableMedia);
    EXPECT_EQ(otherItem->StorageStatus, ContentItem::StoredLocally);
    // Copied, because clean() deletes the item and its ContentId with it.
    const std::string discId = discItem->ContentId;

    manager().activateDiscCategory(""); // while updating: marked, not deleted
    EXPECT_EQ(manager().findItemByID(discId), discItem);
    EXPECT_TRUE(discItem->invalid);

    manager().setStatus(ContentManager::Ready);
    manager().clean();
    EXPECT_EQ(manager().findItemByID(discId), nullptr);
    EXPECT_EQ(manager().findItemByID(otherItem->ContentId), otherItem);
    Poco::Data::Session session(manager().getSession());
    // Starts at -1, so that a count that was not read cannot pass for 0.
    int rows = -1;
    session << "SELECT COUNT(*) FROM Items WHERE ContentId=?", bind(discId), into(rows), now;
    EXPECT_EQ(rows, 0);
}

// The tree after loads of the account's catalogue from the service stand-in.
class CatalogueCategories : public VornTest::CloudManager {
protected:
    CatalogueCategories()
    {
        standIn.editAccount([this](VornTest::ServiceAccount& account) {
            // Changed long ago, so that a later load gets nothing new; in
            // the categories 10 and 11.
            for (int index = 0; index < 2; ++index)
                account.content.push_back(VornTest::ServiceAccount::contentRecord(
                    index, standIn.rootURL(), Poco::Timestamp::fromEpochTime(1000000000)));
            // No item carries category 12, so it must not appear in the tree.
            account.shops->add(shop(1, "Film Shop", {{10, "Drama"}, {12, "Unused"}}));
            account.shops->add(shop(2, "Audio Shop", {{11, "Poetry"}}));
        });
        manager().categoriesUpdated += Poco::delegate(this, &CatalogueCategories::onUpdated);
    }

    ~CatalogueCategories() override
    {
        // The base class still owns the manager after this destructor, while the list that
        // onUpdated() fills is about to go.
        manager().categoriesUpdated -= Poco::delegate(this, &CatalogueCategories::onUpdated);
    }

    static Poco::JSON::Object::Ptr shop(int id, const std::string& title,
                                        const std::vector<std::pair<int, std::string>>& categories)
    {
        Poco::JSON::Object::Ptr record = VornTest::ServiceAccount::shopRecord(id, title, false);
        Poco::JSON::Array::Ptr list = new Poco::JSON::Array;
        for (const auto& [categoryId, name] : categories) {
            Poco::JSON::Object::Ptr category = new Poco::JSON::Object;
            category->set("id", categoryId);
            category->set("name", name);
            list->add(category);
        }
        // Replaces whatever categories the sample record brings, also by an empty list when none
        // are given.
        record->set("categories", list);
        return record;
    }

    void onUpdated(const void*, const bool& shown) { events.push_back(shown); }

    Zida::ContentHelperSOAP client{standIn.baseURL()};
    std::vector<bool> events;
};

// The first load brings two records and therefore asks for the shops once and raises one event.
// The second brings none, so neither the request nor the event is repeated. The nodes are sorted
// by title, which puts shop 2 before shop 1.
TEST_F(CatalogueCategories, aLoadThatBringsRecordsRefreshesTheShopsAndTheTree)
{
    manager().loadCloudContent(&client, false);

    EXPECT_EQ(requestsOf("shops").size(), 1u);
    EXPECT_EQ(shape(manager().rootCategory()),
              (Category{"", {recent, titles, artists,
                             Category{"categories", {Category{"Audio Shop=2", {Category{"Poetry=11", {}}}},
                                                     Category{"Film Shop=1", {Category{"Drama=10", {}}}}}}}}));
    EXPECT_EQ(events, std::vector<bool>{true});

    manager().loadCloudContent(&client, false); // nothing new: shops and tree stay
    EXPECT_EQ(requestsOf("shops").size(), 1u);
    EXPECT_EQ(events, std::vector<bool>{true});
}

} // namespace
