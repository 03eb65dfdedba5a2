#pragma once

#include "Player/wxMediaCtrlNavigation.h"

#include <wx/longlong.h>

class ContentItemMediaBackend;

// Chapter navigation of an item that plays as one stream with a chapter
// list (a video archive): chapters are found and reached by position; there
// are no titles, menus, audio or subtitle choices. Chapter k starts at the
// sum of the running times (whole seconds) of the chapters before it.
class wxMediaCtrlLinearNavigation : public wxMediaCtrlNavigation {
public:
    explicit wxMediaCtrlLinearNavigation(ContentItemMediaBackend* backend);

    bool PlayNextChapter() override;
    bool PlayPrevChapter() override;
    bool HasMenus() const override { return false; }
    bool ShowMenu(tagwxMediaDVD_MENU_ID) override { return false; }
    bool PlayTitle(int title) override;
    bool PlayChapter(int chapter) override;
    bool PlayChapterInTitle(int title, int chapter) override;
    bool SetCurrentAudioTrack(int) override { return false; }
    int GetCurrentAudioTrack() const override { return 0; }
    bool GetAudioTrackDescriptions(wxArrayString&) const override { return false; }
    bool IsAudioTrackEnabled(int) const override { return true; }
    bool SetCurrentSubtitle(int) override { return false; }
    int GetCurrentSubtitle() const override { return 0; }
    bool GetSubtitleDescriptions(wxArrayString&) const override { return false; }
    bool IsSubtitleTrackEnabled(int) const override { return true; }
    int GetTitleCount() const override { return 1; }
    int GetChapterCount(unsigned int title) const override;
    wxString GetChapterTitle(int title, int chapter) const override;

    // The 1-based chapter holding the position (milliseconds); -1 when the
    // list is empty or the position lies past the last chapter.
    int GetChapterFromPosition(wxLongLong milliseconds) const;
    // The start of chapter n in milliseconds (0 for n below 2).
    wxLongLong GetChapterPosition(int chapter) const;

private:
    ContentItemMediaBackend* m_backend; // not owned
};
