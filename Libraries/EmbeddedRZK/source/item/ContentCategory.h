#pragma once

#include <string>
#include <vector>

namespace Zida {

// One node of the category tree, a value: children are held by value and
// copied with the node. The parent link is a plain pointer that copies and
// moves carry over unchanged; whoever inserts a node into a child list sets
// its parent. Nodes are addressed by their path of identifiers ("/titles",
// "/categories/12/345").
class ContentCategory {
public:
    enum CategoryType {
        Root = 0,
        Recent = 1,
        Titles = 2,
        Artists = 3,
        Categories = 4,
        Shop = 5,
        ShopCategory = 6,
        Disc = 7
    };

    ContentCategory();
    ContentCategory(ContentCategory* parent, CategoryType type);
    // An empty identifier is replaced by the type's fixed identifier.
    ContentCategory(ContentCategory* parent, CategoryType type, const std::string& identifier,
                    const std::string& displayName, int cloudId);
    ContentCategory(const ContentCategory&) = default;
    ContentCategory(ContentCategory&& other) noexcept;
    ContentCategory& operator=(const ContentCategory&) = default;
    ContentCategory& operator=(ContentCategory&& other) noexcept;
    ~ContentCategory() = default;

    void init(ContentCategory* parent, CategoryType type, const std::string& identifier,
              const std::string& displayName, int cloudId);

    // "recent", "titles", "artists", "categories" and "disc"; empty for the
    // other types, whose creator supplies the identifier.
    static std::string typeToIdentifier(CategoryType type);

    // The identifiers from the root down joined by "/"; empty for the root.
    std::string path() const;
    // The node below this one that the path names; null for a path without
    // segments (the root itself cannot be found) or one that leads nowhere.
    const ContentCategory* findByPath(const std::string& path) const;
    // First direct child with that identifier (byte comparison) or type.
    const ContentCategory* findByIdentifier(const std::string& identifier) const;
    const ContentCategory* findByType(CategoryType type) const;

    std::vector<ContentCategory> children;
    ContentCategory* parent = nullptr;
    CategoryType type = Root;
    std::string displayName;
    std::string identifier;
    int cloudId = 0;
};

} // namespace Zida
