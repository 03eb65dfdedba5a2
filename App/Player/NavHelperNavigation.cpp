/*
 * Carries out title, chapter, menu, audio and subtitle requests by passing them to the navigation
 * helper of the media backend. The helper is fetched from the backend again on each call and used
 * directly, so the backend must already have one when a method that needs it runs. Chapter steps
 * may end in a seek on the backend, and the audio choice goes to both helper and backend.
 */
#include "Player/NavHelperNavigation.h"

#include "Player/NavHelperMediaBackend.h"
#include "Components/ResourceUtil.h"

#include <wx/intl.h>

NavHelperNavigation::NavHelperNavigation(NavHelperMediaBackend* backend)
    : m_backend(backend)
{
}

// Zero is a valid target, the start of the stream, so only a negative result skips the seek. The
// return value says the request was taken, not that a seek took place.
bool NavHelperNavigation::StepChapter(bool next)
{
    Zida::RemuxNavHelper* helper = m_backend->GetNavHelper();
    const int position = next ? helper->gotoNextChapter() : helper->gotoPrevChapter();
    // Negative: the helper navigates on its own (past either end).
    if (position >= 0)
        m_backend->changePlaybackPosition(position);
    return true;
}

bool NavHelperNavigation::PlayNextChapter()
{
    return StepChapter(true);
}

bool NavHelperNavigation::PlayPrevChapter()
{
    return StepChapter(false);
}

// The requested menu is ignored, and the helper's own answer is returned.
bool NavHelperNavigation::ShowMenu(tagwxMediaDVD_MENU_ID)
{
    return m_backend->GetNavHelper()->gotoMenu();
}

bool NavHelperNavigation::PlayTitle(int title)
{
    m_backend->GetNavHelper()->gotoTitle(title);
    return true;
}

bool NavHelperNavigation::PlayChapterInTitle(int title, int chapter)
{
    m_backend->GetNavHelper()->gotoChapter(title, chapter);
    return true;
}

bool NavHelperNavigation::SetCurrentAudioTrack(int track)
{
    // The machine keeps the choice for the titles that follow, as a disc
    // player does; the player switches the track of the stream playing.
    m_backend->GetNavHelper()->setSelectedAudio(track);
    m_backend->SetCurrentAudioTrack(track);
    return true;
}

int NavHelperNavigation::GetCurrentAudioTrack() const
{
    return m_backend->GetCurrentAudioTrack();
}

// An empty code and one that wxWidgets does not know both leave the text empty and so end as
// "Unknown"; "de" gives "German".
wxString NavHelperNavigation::DescribeLanguage(const std::string& code)
{
    wxString text;
    if (!code.empty()) {
        if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxStrFromStd(code)))
            text = info->Description;
    }
    if (text.empty())
        text = _("Unknown");
    return text;
}

bool NavHelperNavigation::GetAudioTrackDescriptions(wxArrayString& descriptions) const
{
    Zida::RemuxNavHelper* helper = m_backend->GetNavHelper();
    const int count = helper->audioCount();
    // One text is added per stream, in stream order and even for an unknown language, so the array
    // index stays equal to the track number that SetCurrentAudioTrack takes.
    for (int stream = 0; stream < count; ++stream) {
        std::string language;
        // Filled only because the call requires it; the description uses the language alone.
        int format = 0;
        helper->getAudioInformation(stream, language, format);
        descriptions.Add(DescribeLanguage(language));
    }
    return true;
}

bool NavHelperNavigation::SetCurrentSubtitle(int subtitle)
{
    m_backend->GetNavHelper()->setSelectedSubpicture(subtitle);
    return true;
}

int NavHelperNavigation::GetCurrentSubtitle() const
{
    return m_backend->GetNavHelper()->selectedSubpicture();
}

bool NavHelperNavigation::GetSubtitleDescriptions(wxArrayString& descriptions) const
{
    Zida::RemuxNavHelper* helper = m_backend->GetNavHelper();
    const int count = helper->subpictureCount();
    for (int stream = 0; stream < count; ++stream)
        descriptions.Add(DescribeLanguage(helper->getSubpictureLanguage(stream)));
    return true;
}

int NavHelperNavigation::GetTitleCount() const
{
    return m_backend->GetNavHelper()->titleCount();
}

int NavHelperNavigation::GetChapterCount(unsigned int title) const
{
    return m_backend->GetNavHelper()->chapterCount(static_cast<int>(title));
}
