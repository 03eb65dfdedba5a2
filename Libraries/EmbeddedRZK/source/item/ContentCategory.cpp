#include "item/ContentCategory.h"

#include <Poco/Path.h>

#include <utility>

namespace Zida {

ContentCategory::ContentCategory()
{
    init(nullptr, Root, std::string(), std::string(), 0);
}

ContentCategory::ContentCategory(ContentCategory* parent, CategoryType type)
{
    init(parent, type, std::string(), std::string(), 0);
}

ContentCategory::ContentCategory(ContentCategory* parent, CategoryType type, const std::string& identifier,
                                 const std::string& displayName, int cloudId)
{
    init(parent, type, identifier, displayName, cloudId);
}

ContentCategory::ContentCategory(ContentCategory&& other) noexcept
{
    *this = std::move(other);
}

ContentCategory& ContentCategory::operator=(ContentCategory&& other) noexcept
{
    if (this == &other)
        return *this;
    children = std::move(other.children);
    other.children.clear();
    parent = other.parent;
    type = other.type;
    displayName = std::move(other.displayName);
    other.displayName.clear();
    identifier = std::move(other.identifier);
    other.identifier.clear();
    cloudId = other.cloudId;
    return *this;
}

void ContentCategory::init(ContentCategory* parentNode, CategoryType categoryType, const std::string& id,
                           const std::string& name, int cloud)
{
    parent = parentNode;
    type = categoryType;
    identifier = id.empty() ? typeToIdentifier(categoryType) : id;
    displayName = name;
    cloudId = cloud;
}

std::string ContentCategory::typeToIdentifier(CategoryType type)
{
    switch (type) {
    case Recent:
        return "recent";
    case Titles:
        return "titles";
    case Artists:
        return "artists";
    case Categories:
        return "categories";
    case Disc:
        return "disc";
    default:
        return std::string();
    }
}

std::string ContentCategory::path() const
{
    std::string result = identifier;
    for (const ContentCategory* node = parent; node; node = node->parent)
        result = node->identifier + "/" + result;
    return result;
}

const ContentCategory* ContentCategory::findByPath(const std::string& text) const
{
    Poco::Path segments(text, Poco::Path::PATH_UNIX);
    segments.makeDirectory();
    if (segments.depth() == 0)
        return nullptr;
    const ContentCategory* node = this;
    for (int i = 0; i < segments.depth() && node; ++i)
        node = node->findByIdentifier(segments[i]);
    return node;
}

const ContentCategory* ContentCategory::findByIdentifier(const std::string& id) const
{
    for (const ContentCategory& child : children)
        if (child.identifier == id)
            return &child;
    return nullptr;
}

const ContentCategory* ContentCategory::findByType(CategoryType categoryType) const
{
    for (const ContentCategory& child : children)
        if (child.type == categoryType)
            return &child;
    return nullptr;
}

} // namespace Zida
