#include "item/ContentItemCompare.h"

#include "item/ContentCategory.h"
#include "item/ContentItem.h"

#include <Poco/UTF8String.h>

namespace Zida {

bool textLess(const std::string& a, const std::string& b)
{
    return Poco::UTF8::icompare(a, b) < 0;
}

bool ContentItemCompare::operator()(const ContentItem* a, const ContentItem* b) const
{
    if (categoryType == ContentCategory::Artists) {
        const int order = Poco::UTF8::icompare(a->Director, b->Director);
        if (order != 0)
            return order < 0;
    } else if (categoryType == ContentCategory::Recent) {
        const Poco::Timestamp& aDate = a->mostRecentDate();
        const Poco::Timestamp& bDate = b->mostRecentDate();
        if (aDate != bDate)
            return aDate > bDate;
    }
    return textLess(a->Title, b->Title);
}

} // namespace Zida
