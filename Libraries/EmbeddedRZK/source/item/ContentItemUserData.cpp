#include "item/ContentItem.h"

#include "net/ISO8601.h"

#include <Poco/NumberParser.h>

namespace Zida {

int ContentItem::readUserDataInt(const std::string& key) const
{
    int value = 0;
    return Poco::NumberParser::tryParse(readUserData(key), value, ',') ? value : 0;
}

Poco::Timestamp ContentItem::readUserDataDate(const std::string& key) const
{
    Poco::Timestamp time;
    return ISO8601::tryParse(readUserData(key), time) ? time : Poco::Timestamp(0);
}

bool ContentItem::updateFromCloudData()
{
    const enum Visibility previous = Visibility;
    // A value this version does not know shows the item rather than
    // storing a state nothing else understands.
    const int stored = readUserDataInt("Visibility");
    Visibility = stored >= Shown && stored <= Expired ? static_cast<enum Visibility>(stored) : Shown;
    bool changed = Visibility != previous;

    const Poco::Timestamp lastAccess = readUserDataDate("LastAccess");
    if (lastAccess.epochMicroseconds() >= Poco::Timestamp::resolution()) {
        LastAccessDate = lastAccess;
        changed = true;
    }
    DBinsert();
    if (changed)
        notifyChange(ContentItemChange::Changed, std::string());
    return changed;
}

} // namespace Zida
