#pragma once

#include "Player/wxMediaCtrlNavigation.h"

class NavHelperMediaBackend;

// Navigation of a DVD-Video item: titles, the root menu, chapters by the
// DVD's programs, and the DVD's audio and sub-picture streams, all through
// the remux navigation helper of the backend it belongs to.
class NavHelperNavigation : public wxMediaCtrlNavigation {
public:
    explicit NavHelperNavigation(NavHelperMediaBackend* backend);

    bool PlayNextChapter() override;
    bool PlayPrevChapter() override;
    bool HasMenus() const override { return true; }
    bool ShowMenu(tagwxMediaDVD_MENU_ID menu) override;
    bool PlayTitle(int title) override;
    bool PlayChapter(int) override { return false; }
    bool PlayChapterInTitle(int title, int chapter) override;
    bool SetCurrentAudioTrack(int track) override;
    int GetCurrentAudioTrack() const override;
    bool GetAudioTrackDescriptions(wxArrayString& descriptions) const override;
    bool IsAudioTrackEnabled(int) const override { return true; }
    bool SetCurrentSubtitle(int subtitle) override;
    int GetCurrentSubtitle() const override;
    bool GetSubtitleDescriptions(wxArrayString& descriptions) const override;
    bool IsSubtitleTrackEnabled(int) const override { return true; }
    int GetTitleCount() const override;
    int GetChapterCount(unsigned int title) const override;

    // The language's English name for a two-letter code, else "Unknown"
    // (translated).
    static wxString DescribeLanguage(const std::string& code);

private:
    bool StepChapter(bool next);

    NavHelperMediaBackend* m_backend; // not owned
};
