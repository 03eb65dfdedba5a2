#pragma once

#include <cstddef>

namespace Zida {

class ContentCategory;
class ContentItem;

// What the content manager fills when the user interface asks for the
// items of a category: prepare, one addItem per matching item, finish. A
// list object is reused; every prepare starts it afresh. Lists hold plain
// pointers to items the manager owns.
class BaseContentItemList {
public:
    virtual ~BaseContentItemList() = default;

    // Stores the category (null when none was found).
    virtual void prepare(std::size_t expectedCount, const ContentCategory* category);
    virtual void finish() = 0;
    virtual void addItem(ContentItem* item) = 0;
    virtual bool empty() const = 0;

    const ContentCategory* category = nullptr;
};

} // namespace Zida
