#include "item/BaseContentItemList.h"

namespace Zida {

void BaseContentItemList::prepare(std::size_t, const ContentCategory* preparedCategory)
{
    category = preparedCategory;
}

} // namespace Zida
