#pragma once

#include "item/BaseContentItemList.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zida {

class GroupedContentItemList;

// One flat run of (section title, item) pairs for a list view with section
// headings, grouped as GroupedContentItemList groups.
class SectionedContentItemList : public BaseContentItemList,
                                 public std::vector<std::pair<std::string, ContentItem*>> {
public:
    // How section titles appear: none, on the first item of each group, or
    // as a heading pair (title, null) before each group.
    enum SectionMode { NoSections = 0, TitleOnFirstItem = 1, HeadingEntries = 2 };

    SectionedContentItemList();
    ~SectionedContentItemList() override;

    // Categories other than titles and artists get no sections.
    void prepare(std::size_t expectedCount, const ContentCategory* category) override;
    void addItem(ContentItem* item) override;
    void finish() override;
    bool empty() const override { return std::vector<std::pair<std::string, ContentItem*>>::empty(); }

    const_iterator find(const ContentItem* item) const;

    int sectionMode = NoSections; // set by the caller before prepare

private:
    std::unique_ptr<GroupedContentItemList> grouped; // between prepare and finish
};

} // namespace Zida
