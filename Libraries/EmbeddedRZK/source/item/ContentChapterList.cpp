/*
 * Builds and searches the chapter table of an item in whole seconds. createLinearChapters empties
 * the list, then fills it from the item's ItemChapters rows, or with equal steps when the item has
 * no row id or the query yields nothing. Start times are not stored: both lookups add up the
 * runtimes from the front, so the order of the vector is what places a chapter in time.
 */
#include "item/ContentChapterList.h"

#include "item/ContentChapter.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Tuple.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace Poco::Data::Keywords;

namespace Zida {

ContentChapterList::ContentChapterList(ContentItem* owner)
    : item(owner)
{
}

ContentChapterList::~ContentChapterList() = default;

void ContentChapterList::append(std::unique_ptr<ContentChapter> chapter)
{
    chapters.push_back(std::move(chapter));
}

void ContentChapterList::clear()
{
    chapters.clear();
}

void ContentChapterList::createLinearChapters(int duration)
{
    clear();
    if (item->id != 0 && appendStoredChapters(duration))
        return;
    appendFixedLengthChapters(duration);
}

bool ContentChapterList::appendStoredChapters(int duration)
{
    typedef Poco::Tuple<std::string, Poco::UInt32> Row;
    std::vector<Row> rows;
    Poco::UInt32 rowId = item->id;
    Poco::Data::Session session(item->manager->getSession());
    Poco::Data::Statement select(session);
    select << "SELECT title, runtime FROM ItemChapters WHERE item=?", use(rowId), into(rows), now;

    int start = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Milliseconds as stored; a negative running time would make the
        // chapters overlap, so it counts as none.
        const int c = std::max(static_cast<int>(static_cast<Poco::Int32>(rows[i].get<1>())) / 1000, 0);
        // The 64-bit sum keeps a huge stored time from overflowing. With a duration of 1000, rows
        // of 400, 400 and 400 s become 400, 400 and 200; two rows of 400 become 400 and 600.
        const bool last = start + Poco::Int64(c) >= duration || i + 1 == rows.size();
        append(std::make_unique<ContentChapter>(item, rows[i].get<0>(), last ? duration - start : c, 0, 0, ""));
        if (last)
            break;
        start += c;
    }
    return !chapters.empty();
}

void ContentChapterList::appendFixedLengthChapters(int duration)
{
    const int step = duration >= 5460 ? 900 : duration >= 3660 ? 600 : 300;
    int remaining = duration;
    // Strictly greater, so an exact multiple ends in a full step: 600 s gives 300 and 300, not a
    // third, empty chapter.
    while (remaining > step) {
        append(std::make_unique<ContentChapter>(item, "", step, 0, 0, ""));
        remaining -= step;
    }
    if (remaining > 0)
        append(std::make_unique<ContentChapter>(item, "", remaining, 0, 0, ""));
}

int ContentChapterList::getChapterForPosition(int position) const
{
    if (position < 0)
        return -1;
    Poco::Int64 start = 0;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const Poco::Int64 end = start + chapters[i]->runtime;
        // Half-open ranges: a boundary belongs to the later chapter, and a chapter of 0 s is never
        // found.
        if (start <= position && position < end)
            return static_cast<int>(i + 1);
        start = end;
    }
    return -1;
}

int ContentChapterList::getChapterStartPosition(int chapter) const
{
    if (chapter < 2)
        return 0;
    const std::size_t before = static_cast<std::size_t>(chapter - 1);
    // Equality passes: number count + 1 yields the total running time.
    if (before > chapters.size())
        throw std::out_of_range("chapter number beyond the chapter list");
    int start = 0;
    for (std::size_t i = 0; i < before; ++i)
        start += chapters[i]->runtime;
    return start;
}

} // namespace Zida
