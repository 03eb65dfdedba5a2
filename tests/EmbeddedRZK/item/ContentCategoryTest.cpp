/*
 * Tests the category tree: lookup by path, identifier and type, path building, copying, moving,
 * and default identifiers. The CategoryTree fixture builds one tree that the lookup, copy and
 * removal tests share as a starting point, each on a fresh instance. Path lookups and identifier
 * defaults run from value tables, while the move test builds its own small nodes.
 */
#include "item/ContentCategory.h"

#include <gtest/gtest.h>

namespace {

using Zida::ContentCategory;

// root, recent, titles, artists, categories/12/345 with parents set as the
// content manager sets them after each insertion.
class CategoryTree : public ::testing::Test {
protected:
    // Each child is given the address of its parent, so the order matters: shops is taken after
    // the last insertion into root.children, because a further insertion could move the elements
    // and leave the reference and the parent links dangling. The same holds for shop one level
    // down.
    CategoryTree()
    {
        root.children.emplace_back(&root, ContentCategory::Recent);
        root.children.emplace_back(&root, ContentCategory::Titles);
        root.children.emplace_back(&root, ContentCategory::Artists);
        root.children.emplace_back(&root, ContentCategory::Categories);
        ContentCategory& shops = root.children.back();
        shops.children.emplace_back(&shops, ContentCategory::Shop, "12", "Shop twelve", 12);
        ContentCategory& shop = shops.children.back();
        shop.children.emplace_back(&shop, ContentCategory::ShopCategory, "345", "Films", 345);
    }

    // Depends on the insertion order above: index 3 is the categories node, and the shop and its
    // category are the first child of their parents.
    const ContentCategory& shopCategory() const { return root.children[3].children[0].children[0]; }

    ContentCategory root;
};

struct PathCase {
    const char* path;
    const char* found; // identifier of the node found, null for none
};

// GoogleTest finds this by argument-dependent lookup and prints the path instead of the raw bytes
// of the struct.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class CategoryPath : public CategoryTree, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CategoryPath, findsTheNodeByItsIdentifiers)
{
    const ContentCategory* node = root.findByPath(GetParam().path);
    if (!GetParam().found) {
        EXPECT_EQ(node, nullptr);
        // Ends a case that expects no node, since the checks below dereference the pointer.
        return;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->identifier, GetParam().found);
}

// An empty path and a lone slash find nothing, not the root. Empty segments and "." are skipped,
// and ".." cancels the segment before it, so "/recent/../artists" comes down to "artists". The
// leading slash is optional and case matters.
INSTANTIATE_TEST_SUITE_P(Paths, CategoryPath, ::testing::Values(
    PathCase{"", nullptr},
    PathCase{"/", nullptr},
    PathCase{"/recent", "recent"},
    PathCase{"recent", "recent"},
    PathCase{"/recent/", "recent"},
    PathCase{"//titles/./", "titles"},
    PathCase{"/recent/../artists", "artists"},
    PathCase{"/Recent", nullptr},
    PathCase{"/titles/x", nullptr},
    PathCase{"/categories/12/345", "345"},
    PathCase{"/disc", nullptr}));

TEST_F(CategoryTree, pathsJoinTheIdentifiersFromTheRoot)
{
    // The root adds no segment, so its path is empty. That path does not lead back to the root,
    // because findByPath("") gives null; the round trip below works for a node further down.
    EXPECT_EQ(root.path(), "");
    EXPECT_EQ(root.children[1].path(), "/titles");
    EXPECT_EQ(shopCategory().path(), "/categories/12/345");
    EXPECT_EQ(root.findByPath(shopCategory().path()), &shopCategory());
}

TEST_F(CategoryTree, aCopyIsDeepAndKeepsParentLinksIntoTheSource)
{
    const ContentCategory copy = root;
    const ContentCategory* copied = copy.findByPath("/categories/12/345");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &shopCategory());
    EXPECT_EQ(copied->displayName, "Films");
    EXPECT_EQ(copied->cloudId, 345);
    // The copied node still names the source's shop node as its parent. Code that follows parent
    // links from a copy therefore needs the source to be alive, or must set the links anew.
    EXPECT_EQ(copied->parent, shopCategory().parent);
    EXPECT_EQ(copied->path(), "/categories/12/345");
}

TEST_F(CategoryTree, removingAChildMovesTheLaterSiblingsUp)
{
    // Removes "titles" at index 1, so "artists" moves from 2 to 1 and "categories" from 3 to 2,
    // taking its shop along.
    root.children.erase(root.children.begin() + 1);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[1].identifier, "artists");
    EXPECT_EQ(root.children[2].children.size(), 1u);
    EXPECT_EQ(root.findByPath("/titles"), nullptr);
}

TEST_F(CategoryTree, findsDirectChildrenByIdentifierAndType)
{
    EXPECT_EQ(root.findByIdentifier("artists"), &root.children[2]);
    // "12" is a grandchild, and the search does not go below the direct children.
    EXPECT_EQ(root.findByIdentifier("12"), nullptr);
    EXPECT_EQ(root.findByType(ContentCategory::Categories), &root.children[3]);
    EXPECT_EQ(root.findByType(ContentCategory::ShopCategory), nullptr);
}

TEST(ContentCategory, moveAssignmentTakesEverythingAndEmptiesTheSource)
{
    ContentCategory parent;
    ContentCategory source(&parent, ContentCategory::Shop, "7", "Seven", 7);
    source.children.emplace_back(&source, ContentCategory::ShopCategory, "8", "Eight", 8);
    ContentCategory target(nullptr, ContentCategory::Disc);
    // Gives the target a child of its own, so the size check below shows that the old children are
    // replaced and not added to.
    target.children.emplace_back(&target, ContentCategory::Recent);

    target = std::move(source);
    EXPECT_EQ(target.parent, &parent);
    EXPECT_EQ(target.type, ContentCategory::Shop);
    EXPECT_EQ(target.identifier, "7");
    EXPECT_EQ(target.displayName, "Seven");
    EXPECT_EQ(target.cloudId, 7);
    ASSERT_EQ(target.children.size(), 1u);
    EXPECT_EQ(target.children[0].identifier, "8");
    // The standard leaves a moved-from string valid but unspecified, so these checks ask more of
    // the assignment than moving each member would guarantee.
    EXPECT_TRUE(source.children.empty());
    EXPECT_TRUE(source.identifier.empty());
    EXPECT_TRUE(source.displayName.empty());
}

// The given identifier may be empty; the last field is what the node must then carry.
struct IdentifierCase {
    ContentCategory::CategoryType type;
    const char* given;
    const char* identifier;
};

class CategoryIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(CategoryIdentifier, anEmptyIdentifierComesFromTheTypeTable)
{
    const ContentCategory node(nullptr, GetParam().type, GetParam().given, "", 0);
    EXPECT_EQ(node.identifier, GetParam().identifier);
    // The constructor without an identifier must agree with the static table lookup for the same
    // type.
    EXPECT_EQ(ContentCategory(nullptr, GetParam().type).identifier, ContentCategory::typeToIdentifier(GetParam().type));
}

// Root, Shop and ShopCategory have an empty table entry, so such a node stays without identifier
// unless one is given. A given identifier wins over the table: Titles with "mine" keeps "mine".
INSTANTIATE_TEST_SUITE_P(Types, CategoryIdentifier, ::testing::Values(
    IdentifierCase{ContentCategory::Root, "", ""},
    IdentifierCase{ContentCategory::Recent, "", "recent"},
    IdentifierCase{ContentCategory::Titles, "", "titles"},
    IdentifierCase{ContentCategory::Artists, "", "artists"},
    IdentifierCase{ContentCategory::Categories, "", "categories"},
    IdentifierCase{ContentCategory::Shop, "", ""},
    IdentifierCase{ContentCategory::ShopCategory, "", ""},
    IdentifierCase{ContentCategory::Disc, "", "disc"},
    IdentifierCase{ContentCategory::Titles, "mine", "mine"},
    IdentifierCase{ContentCategory::ShopCategory, "345", "345"}));

} // namespace
