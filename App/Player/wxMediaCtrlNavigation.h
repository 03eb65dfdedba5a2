#pragma once

#include <wx/arrstr.h>
#include <wx/object.h>
#include <wx/string.h>

// The menus a navigation can be asked to show; DVD navigation always shows
// the root menu, whichever is asked for.
enum tagwxMediaDVD_MENU_ID {
    wxMEDIA_DVD_MENU_TITLE = 2,
    wxMEDIA_DVD_MENU_ROOT = 3,
};

// How the main window moves through the titles, chapters, menus, audio
// tracks and subtitles of what the media control plays. Titles and chapters
// count from 1, audio tracks and subtitles from 0.
class wxMediaCtrlNavigation : public wxObject {
public:
    virtual bool PlayNextChapter() = 0;
    virtual bool PlayPrevChapter() = 0;
    virtual bool HasMenus() const = 0;
    virtual bool ShowMenu(tagwxMediaDVD_MENU_ID menu) = 0;
    virtual bool PlayTitle(int title) = 0;
    virtual bool PlayChapter(int chapter) = 0;
    virtual bool PlayChapterInTitle(int title, int chapter) = 0;
    virtual bool SetCurrentAudioTrack(int track) = 0;
    virtual int GetCurrentAudioTrack() const = 0;
    // Appends one text per track to the empty array; false when the medium
    // offers no choice.
    virtual bool GetAudioTrackDescriptions(wxArrayString& descriptions) const = 0;
    virtual bool IsAudioTrackEnabled(int track) const = 0;
    // Negative: no subtitles.
    virtual bool SetCurrentSubtitle(int subtitle) = 0;
    virtual int GetCurrentSubtitle() const = 0;
    virtual bool GetSubtitleDescriptions(wxArrayString& descriptions) const = 0;
    virtual bool IsSubtitleTrackEnabled(int subtitle) const = 0;
    virtual int GetTitleCount() const = 0;
    virtual int GetChapterCount(unsigned int title) const = 0;
    virtual wxString GetChapterTitle(int title, int chapter) const;
};
