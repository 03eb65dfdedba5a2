#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Zida {

class ContentManager;

// Chapter rows of one item or of many, written several at a time in one
// statement: each statement run cost the catalogue load about as much
// again as the rows it wrote, and a load's items have three or so chapters
// each. The rows keep their order, and so their ids.
class ChapterRowBatch {
public:
    explicit ChapterRowBatch(ContentManager& manager);

    // Takes the item's chapter rows; writes as many full statements as the
    // rows held by then fill.
    void add(std::int64_t item, std::vector<std::pair<std::string, std::int64_t>> chapters);
    // Writes the rows still held. A batch dropped without it writes none
    // of them, as where the load they belong to fails.
    void flush();

private:
    void writeHeld();

    ContentManager& _manager;
    std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> _rows;
};

} // namespace Zida
