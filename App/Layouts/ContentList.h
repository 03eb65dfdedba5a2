#pragma once

#include <wx/frame.h>

class ContentItemsListBox;
class wxAnimationCtrl;
class wxBoxSizer;
class wxChoice;
class wxDataViewCtrl;
class wxFlatButton;
class wxFlexGridSizer;
class wxGauge;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxInfoBarGeneric;
class wxListCtrl;
class wxMenu;
class wxMenuBar;
class wxPanel;
class wxSearchCtrl;
class wxSplitterWindow;
class wxStaticBitmap;
class wxStaticText;
class wxWebView;
class wxCustomSlider;
class WrappedText;

// Command identifiers of the main window's menus.
enum
{
    ID_SIGN_IN = 1000,
    ID_REDEEM_CODE = 1001,
    ID_UPDATE_CONTENT = 1002,
    ID_SHOP = 1003,
    ID_NEWS = 1004,
    ID_PLAY_PAUSE = 1007,
    ID_STOP = 1008,
    ID_PREVIOUS = 1009,
    ID_NEXT = 1010,
    ID_MENU = 1011,
    ID_REPEAT = 1012,
    ID_SHUFFLE = 1013,
    ID_FULL_SCREEN = 1014,
    ID_MUTE = 1015,
    ID_CONTACT_SUPPORT = 1016
};

// Layout of the main window: menus, info bar, library browser, video area,
// audio view and player control bar. Controls are members; every user event
// goes to a virtual handler whose default lets the toolkit's processing run,
// and the main window overrides the handlers. No pictures are loaded here:
// the main window puts them into the bitmaps and buttons after construction.
class ContentList : public wxFrame
{
public:
    ContentList(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 550),
                long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxWANTS_CHARS);
    ~ContentList() override;

protected:
    wxMenuBar* m_menubar;
    wxMenu* m_accountMenu;
    wxMenu* m_playMenu;
    wxMenu* m_helpMenu;
    wxBoxSizer* m_frameSizer;
    wxInfoBarGeneric* m_infoBar;
    wxBoxSizer* m_contentSizer;
    wxSplitterWindow* m_contentListSplitter;
    wxPanel* m_categoryPanel;
    wxSearchCtrl* m_searchCtrl;
    wxDataViewCtrl* m_categoryDataViewCtrl;
    wxChoice* m_filterChoice;
    wxPanel* m_contentPanel;
    wxSplitterWindow* m_contentItemSplitter;
    wxPanel* m_contentListPanel;
    wxPanel* m_downloadPanel;
    wxStaticBitmap* m_downloadBitmap;
    wxBoxSizer* m_downloadHeaderSizer;
    WrappedText* m_downloadLabel;
    wxHyperlinkCtrl* m_downloadSuspendLink;
    wxHyperlinkCtrl* m_downloadCancelLink;
    wxStaticText* m_downloadTitleText;
    wxGauge* m_downloadGauge;
    wxStaticText* m_downloadProgressText;
    wxStaticText* m_downloadQueueText;
    ContentItemsListBox* m_contentItemsListBox;
    wxPanel* m_recommendationsPanel;
    wxBoxSizer* m_recommendationsHeaderSizer;
    wxStaticBitmap* m_recommendationsBitmap;
    wxStaticText* m_recommendationsLabel;
    wxHyperlinkCtrl* m_shopLink;
    wxPanel* m_recommendationsItemsPanel;
    wxPanel* m_itemDetailPanel;
    wxPanel* m_itemTitlePanel;
    wxStaticText* m_itemTitleText;
    wxStaticText* m_itemSubtitleText;
    wxPanel* m_itemCoverPanel;
    wxStaticBitmap* m_itemCoverBitmap;
    wxBoxSizer* m_itemActionsSizer;
    wxFlexGridSizer* m_itemPropertiesSizer;
    wxStaticText* m_descriptionLabel;
    // Null when the toolkit has no web view backend.
    wxWebView* m_descriptionWebView;
    wxFlexGridSizer* m_mediaSizer;
    wxPanel* m_videoPanel;
    wxBoxSizer* m_videoSizer;
    wxSplitterWindow* m_audioView;
    wxPanel* m_metaDataPanel;
    wxPanel* m_chapterPanel;
    wxListCtrl* m_chapterListCtrl;
    wxPanel* m_controlsSeparator;
    wxPanel* m_playerControlPanel;
    wxBoxSizer* m_playerControlSizer;
    wxBoxSizer* m_timeSliderSizer;
    wxCustomSlider* m_timeSlider;
    wxStaticText* m_timeText;
    wxAnimationCtrl* m_statusAnimation;
    wxStaticText* m_statusText;
    wxFlatButton* m_prevButton;
    wxFlatButton* m_playButton;
    wxFlatButton* m_stopButton;
    wxFlatButton* m_nextButton;
    wxFlatButton* m_shuffleButton;
    wxFlatButton* m_repeatButton;
    wxFlatButton* m_menuButton;
    wxFlatButton* m_muteButton;
    wxCustomSlider* m_volumeSlider;
    wxFlatButton* m_fullscreenButton;

    virtual void frameActivate(wxActivateEvent& event);
    virtual void OnClose(wxCloseEvent& event);
    virtual void frameKeyDown(wxKeyEvent& event);
    virtual void frameSizeChanged(wxSizeEvent& event);
    virtual void OnSignInClicked(wxCommandEvent& event);
    virtual void OnRedeemCodeClicked(wxCommandEvent& event);
    virtual void OnViewRefreshClicked(wxCommandEvent& event);
    virtual void shopAction(wxCommandEvent& event);
    virtual void OnNewsClicked(wxCommandEvent& event);
    virtual void settingsAction(wxCommandEvent& event);
    virtual void exitAction(wxCommandEvent& event);
    virtual void itemPlayAction(wxCommandEvent& event);
    virtual void itemStopAction(wxCommandEvent& event);
    virtual void skipPrevAction(wxCommandEvent& event);
    virtual void skipNextAction(wxCommandEvent& event);
    virtual void mediaMenuAction(wxCommandEvent& event);
    virtual void mediaRepeatAction(wxCommandEvent& event);
    virtual void mediaShuffleAction(wxCommandEvent& event);
    virtual void fullscreenAction(wxCommandEvent& event);
    virtual void muteAction(wxCommandEvent& event);
    virtual void supportReportAction(wxCommandEvent& event);
    virtual void showHelpAction(wxCommandEvent& event);
    virtual void aboutAction(wxCommandEvent& event);
    virtual void OnCategoryDataViewSizeChanged(wxSizeEvent& event);
    virtual void OnFilterChoiceSelected(wxCommandEvent& event);
    virtual void OnDownloadSuspendClicked(wxHyperlinkEvent& event);
    virtual void OnDownloadCancelClicked(wxHyperlinkEvent& event);
    virtual void contentListAction(wxMouseEvent& event);
    virtual void OnShopLinkClicked(wxHyperlinkEvent& event);
    virtual void videoPanelMotion(wxMouseEvent& event);
    virtual void metaDataPanelErase(wxEraseEvent& event);
    virtual void metaDataPanelPaint(wxPaintEvent& event);
    virtual void chapterKeyDown(wxKeyEvent& event);
    virtual void chapterSelectDblClick(wxMouseEvent& event);

    // Place a splitter's sash once, at the first idle event after the first
    // layout, then disconnect themselves. They are bound with Bind; the main
    // window may take one away before that to place the sash itself, with
    // splitter->Unbind(wxEVT_IDLE, &Derived::m_contentItemSplitterOnIdle,
    // static_cast<ContentList*>(this)): an Unbind matches the handler's type
    // too, and a derived class's `this` matches nothing.
    void m_contentListSplitterOnIdle(wxIdleEvent& event);
    void m_contentItemSplitterOnIdle(wxIdleEvent& event);
    void m_audioViewOnIdle(wxIdleEvent& event);

private:
    void CreateMenus();
    void CreateLibraryArea();
    void CreateDownloadPanel();
    void CreateRecommendationsPanel();
    void CreateItemDetailPanel();
    void CreateVideoArea();
    void CreateAudioView();
    void CreatePlayerControlBar();
    // A flat button of the control bar showing the named resource picture.
    wxFlatButton* CreatePlayerButton(void (ContentList::*handler)(wxCommandEvent&), const wxString& tooltip,
                                     const wxString& picture);
    // Connects (or with connect false disconnects) every binding of the event
    // section, so that construction and destruction cannot drift apart.
    void ConnectEvents(bool connect);
};
