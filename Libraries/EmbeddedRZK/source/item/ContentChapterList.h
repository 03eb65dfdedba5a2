#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace Zida {

class ContentChapter;
class ContentItem;

// An item's chapters in playing order. The list owns them: replacing its
// content or destroying it deletes the chapters it held. Chapter numbers
// count from 1; positions are in the unit of the runtimes (seconds).
class ContentChapterList {
public:
    explicit ContentChapterList(ContentItem* item);
    ~ContentChapterList();
    ContentChapterList(const ContentChapterList&) = delete;
    ContentChapterList& operator=(const ContentChapterList&) = delete;

    std::size_t size() const { return chapters.size(); }
    bool empty() const { return chapters.empty(); }
    // Index from 0.
    ContentChapter* operator[](std::size_t index) const { return chapters[index].get(); }

    void append(std::unique_ptr<ContentChapter> chapter);
    // Deletes every chapter.
    void clear();

    // Rebuilds the list from the chapter rows the service gave for the item,
    // the last one cut or stretched to end at the duration; without rows, as
    // fixed-length chapters (5, 10 or 15 minutes by the duration).
    void createLinearChapters(int duration);
    // The 1-based number of the chapter holding the position, or -1.
    int getChapterForPosition(int position) const;
    // The sum of the runtimes before chapter n (0 for n below 2); a number
    // above count + 1 throws std::out_of_range.
    int getChapterStartPosition(int chapter) const;

private:
    bool appendStoredChapters(int duration);
    void appendFixedLengthChapters(int duration);

    ContentItem* item; // not owned
    std::vector<std::unique_ptr<ContentChapter>> chapters;
};

} // namespace Zida
