/*
 * Moves through the chapters of a single stream by converting between playback time and chapter
 * numbers. The Play methods that choose a chapter all end in PlayChapterInTitle, which seeks the
 * backend to that chapter's start. The backend must have its content item before the chapter list
 * is used.
 */
#include "Player/wxMediaCtrlLinearNavigation.h"

#include "Player/ContentItemMediaBackend.h"
#include "Components/ResourceUtil.h"
#include "item/ContentChapter.h"
#include "item/ContentItem.h"

wxMediaCtrlLinearNavigation::wxMediaCtrlLinearNavigation(ContentItemMediaBackend* backend)
    : m_backend(backend)
{
}

bool wxMediaCtrlLinearNavigation::PlayNextChapter()
{
    const int current = GetChapterFromPosition(m_backend->GetPosition());
    // As unsigned, the -1 for a position past the end becomes the largest value and fails together
    // with the last chapter. Of five chapters, 4 leads to 5, and 5 returns false.
    if (static_cast<unsigned>(current) >= static_cast<unsigned>(GetChapterCount(0)))
        return false;
    return PlayChapter(current + 1);
}

bool wxMediaCtrlLinearNavigation::PlayPrevChapter()
{
    const wxLongLong position = m_backend->GetPosition();
    int current = GetChapterFromPosition(position);
    // At the end, beyond the last chapter: back to that chapter's start.
    const int count = GetChapterCount(0);
    // One past the count, so that the subtraction below gives the last chapter: with five
    // chapters, 6 - 1 = 5.
    if (current < 0 && position > 0 && count > 0)
        current = count + 1;
    // Chapter 1 goes on to ask for chapter 0, whose start is 0, so the film begins again.
    if (current <= 0)
        return false;
    return PlayChapter(current - 1);
}

bool wxMediaCtrlLinearNavigation::PlayTitle(int title)
{
    return PlayChapterInTitle(title, 0);
}

bool wxMediaCtrlLinearNavigation::PlayChapter(int chapter)
{
    return PlayChapterInTitle(0, chapter);
}

bool wxMediaCtrlLinearNavigation::PlayChapterInTitle(int, int chapter)
{
    // A film at its end has stopped there: the chapter chosen plays, as it
    // does when chosen while the film plays.
    const bool ended = m_backend->HasEnded();
    if (!m_backend->SetPosition(GetChapterPosition(chapter)))
        return false;
    return !ended || m_backend->Play();
}

int wxMediaCtrlLinearNavigation::GetChapterCount(unsigned int) const
{
    return static_cast<int>(m_backend->m_contentItem->chapters.size());
}

// The chapter must lie between 1 and the chapter count, as it is used as an index without a check.
wxString wxMediaCtrlLinearNavigation::GetChapterTitle(int, int chapter) const
{
    return wxStrFromStd(m_backend->m_contentItem->chapters[static_cast<std::size_t>(chapter - 1)]->title);
}

// The division drops the fraction, so 59999 ms is looked up as second 59.
int wxMediaCtrlLinearNavigation::GetChapterFromPosition(wxLongLong milliseconds) const
{
    return m_backend->m_contentItem->chapters.getChapterForPosition(static_cast<int>((milliseconds / 1000).ToLong()));
}

wxLongLong wxMediaCtrlLinearNavigation::GetChapterPosition(int chapter) const
{
    return wxLongLong(m_backend->m_contentItem->chapters.getChapterStartPosition(chapter)) * 1000;
}
