#include "item/ChapterRowBatch.h"

#include "manager/ContentManager.h"
#include "manager/PreparedStatements.h"

#include <Poco/Mutex.h>

#include <cstddef>

namespace Zida {

namespace {

const std::size_t MAX_ROWS_PER_INSERT = 32;

// The statement that inserts `count` chapter rows, 1 to MAX_ROWS_PER_INSERT.
// OR FAIL: a statement of several rows that may abort midway makes SQLite
// keep a journal of the statement's own, opened and closed for every one,
// which took a tenth of the catalogue load's instructions in SQLite.
// The rows cannot break a constraint (their values are never null and
// their ids are new); a failure that does happen (a full disk) still ends
// in the caller's rollback, or in SQLite's own for such errors.
const std::string& chapterInsert(std::size_t count)
{
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> texts;
        std::string text = "INSERT OR FAIL INTO ItemChapters (item,title,runtime) VALUES(?,?,?)";
        for (std::size_t rows = 1; rows <= MAX_ROWS_PER_INSERT; ++rows) {
            texts.push_back(text);
            text += ",(?,?,?)";
        }
        return texts;
    }();
    return statements[count - 1];
}

} // namespace

ChapterRowBatch::ChapterRowBatch(ContentManager& manager)
    : _manager(manager)
{
}

void ChapterRowBatch::add(std::int64_t item, std::vector<std::pair<std::string, std::int64_t>> chapters)
{
    for (auto& [title, runtime] : chapters) {
        _rows.emplace_back(item, std::move(title), runtime);
        if (_rows.size() == MAX_ROWS_PER_INSERT)
            writeHeld();
    }
}

void ChapterRowBatch::flush()
{
    if (!_rows.empty())
        writeHeld();
}

void ChapterRowBatch::writeHeld()
{
    {
        Poco::Mutex::ScopedLock lock(_manager.databaseLock());
        PreparedStatements::Run insert = _manager.preparedStatements().start(chapterInsert(_rows.size()));
        for (const auto& [item, title, runtime] : _rows)
            insert.bind(item).bind(title).bind(runtime);
        insert.run();
    }
    _rows.clear();
}

} // namespace Zida
