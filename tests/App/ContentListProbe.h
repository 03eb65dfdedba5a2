/*
 * Lets a test send events to the real layout and see which hook they reached. An event arriving at
 * one of ContentList's virtual hooks lands in the override here, which gives its name to Called;
 * that appends to m_calls, and TakeCalls empties the list. The using-declarations change access
 * only, so a test works on the base's own controls, not on copies. The overrides are private: a
 * test sends events instead of calling them through the probe. Showing or sizing a frame raises
 * events too, so take the calls once before the action under test.
 */
#pragma once

#include "Layouts/ContentList.h"

#include <string>
#include <vector>

// The main window's layout with its members in reach of the tests and every
// event hook overridden to record its name. The hooks consume their events,
// as the main window's overrides do.
class ContentListProbe : public ContentList
{
public:
    // While the base constructor runs, the object is still a ContentList: a hook called then is
    // the base's own, and nothing is recorded.
    ContentListProbe();

    // The names of the hooks called since the last look, in call order.
    std::vector<std::string> TakeCalls();

    using ContentList::m_accountMenu;
    using ContentList::m_audioView;
    using ContentList::m_categoryDataViewCtrl;
    using ContentList::m_categoryPanel;
    using ContentList::m_chapterListCtrl;
    using ContentList::m_chapterPanel;
    using ContentList::m_contentItemSplitter;
    using ContentList::m_contentItemsListBox;
    using ContentList::m_contentListPanel;
    using ContentList::m_contentListSplitter;
    using ContentList::m_contentPanel;
    using ContentList::m_contentSizer;
    using ContentList::m_controlsSeparator;
    using ContentList::m_descriptionLabel;
    using ContentList::m_descriptionWebView;
    using ContentList::m_downloadBitmap;
    using ContentList::m_downloadCancelLink;
    using ContentList::m_downloadGauge;
    using ContentList::m_downloadHeaderSizer;
    using ContentList::m_downloadLabel;
    using ContentList::m_downloadPanel;
    using ContentList::m_downloadProgressText;
    using ContentList::m_downloadQueueText;
    using ContentList::m_downloadSuspendLink;
    using ContentList::m_downloadTitleText;
    using ContentList::m_filterChoice;
    using ContentList::m_frameSizer;
    using ContentList::m_fullscreenButton;
    using ContentList::m_helpMenu;
    using ContentList::m_infoBar;
    using ContentList::m_itemActionsSizer;
    using ContentList::m_itemCoverBitmap;
    using ContentList::m_itemCoverPanel;
    using ContentList::m_itemDetailPanel;
    using ContentList::m_itemPropertiesSizer;
    using ContentList::m_itemSubtitleText;
    using ContentList::m_itemTitlePanel;
    using ContentList::m_itemTitleText;
    using ContentList::m_mediaSizer;
    using ContentList::m_menuButton;
    using ContentList::m_menubar;
    using ContentList::m_metaDataPanel;
    using ContentList::m_muteButton;
    using ContentList::m_nextButton;
    using ContentList::m_playButton;
    using ContentList::m_playMenu;
    using ContentList::m_playerControlPanel;
    using ContentList::m_playerControlSizer;
    using ContentList::m_prevButton;
    using ContentList::m_recommendationsBitmap;
    using ContentList::m_recommendationsHeaderSizer;
    using ContentList::m_recommendationsItemsPanel;
    using ContentList::m_recommendationsLabel;
    using ContentList::m_recommendationsPanel;
    using ContentList::m_repeatButton;
    using ContentList::m_searchCtrl;
    using ContentList::m_shopLink;
    using ContentList::m_shuffleButton;
    using ContentList::m_statusAnimation;
    using ContentList::m_statusText;
    using ContentList::m_stopButton;
    using ContentList::m_timeSlider;
    using ContentList::m_timeSliderSizer;
    using ContentList::m_timeText;
    using ContentList::m_videoPanel;
    using ContentList::m_videoSizer;
    using ContentList::m_volumeSlider;

private:
    // The compiler rejects an override whose hook was renamed, but nothing checks the string, so
    // change both together. The event itself is not kept: two controls bound to one hook leave
    // equal entries.
    void Called(const char* name, wxEvent& event);

    void frameActivate(wxActivateEvent& event) override { Called("frameActivate", event); }
    // Without Skip, wx's default close handler does not run, so Close() leaves the frame alive and
    // it still needs Destroy().
    void OnClose(wxCloseEvent& event) override { Called("OnClose", event); }
    // A key down event that is not skipped produces no character event, so a test should not wait
    // for one after it.
    void frameKeyDown(wxKeyEvent& event) override { Called("frameKeyDown", event); }
    void frameSizeChanged(wxSizeEvent& event) override { Called("frameSizeChanged", event); }
    // Command events climb from a control through its parents until a handler keeps them; this
    // hook and the other wxCommandEvent hooks end that climb.
    void OnSignInClicked(wxCommandEvent& event) override { Called("OnSignInClicked", event); }
    void OnRedeemCodeClicked(wxCommandEvent& event) override { Called("OnRedeemCodeClicked", event); }
    void OnViewRefreshClicked(wxCommandEvent& event) override { Called("OnViewRefreshClicked", event); }
    void shopAction(wxCommandEvent& event) override { Called("shopAction", event); }
    void OnNewsClicked(wxCommandEvent& event) override { Called("OnNewsClicked", event); }
    void settingsAction(wxCommandEvent& event) override { Called("settingsAction", event); }
    void exitAction(wxCommandEvent& event) override { Called("exitAction", event); }
    void itemPlayAction(wxCommandEvent& event) override { Called("itemPlayAction", event); }
    void itemStopAction(wxCommandEvent& event) override { Called("itemStopAction", event); }
    void skipPrevAction(wxCommandEvent& event) override { Called("skipPrevAction", event); }
    void skipNextAction(wxCommandEvent& event) override { Called("skipNextAction", event); }
    void mediaMenuAction(wxCommandEvent& event) override { Called("mediaMenuAction", event); }
    void mediaRepeatAction(wxCommandEvent& event) override { Called("mediaRepeatAction", event); }
    void mediaShuffleAction(wxCommandEvent& event) override { Called("mediaShuffleAction", event); }
    void fullscreenAction(wxCommandEvent& event) override { Called("fullscreenAction", event); }
    void muteAction(wxCommandEvent& event) override { Called("muteAction", event); }
    void supportReportAction(wxCommandEvent& event) override { Called("supportReportAction", event); }
    void showHelpAction(wxCommandEvent& event) override { Called("showHelpAction", event); }
    void aboutAction(wxCommandEvent& event) override { Called("aboutAction", event); }
    // Size events do not climb to parent windows, unlike command events.
    void OnCategoryDataViewSizeChanged(wxSizeEvent& event) override
    {
        Called("OnCategoryDataViewSizeChanged", event);
    }
    void OnFilterChoiceSelected(wxCommandEvent& event) override { Called("OnFilterChoiceSelected", event); }
    // A wxHyperlinkCtrl opens its address in the browser when its event goes unhandled or is
    // skipped. The three link hooks keep the event, so a click in a test starts no browser.
    void OnDownloadSuspendClicked(wxHyperlinkEvent& event) override;
    void OnDownloadCancelClicked(wxHyperlinkEvent& event) override;
    void contentListAction(wxMouseEvent& event) override { Called("contentListAction", event); }
    void OnShopLinkClicked(wxHyperlinkEvent& event) override;
    // One pointer movement may arrive as several motion events, so look for this name rather than
    // count it.
    void videoPanelMotion(wxMouseEvent& event) override { Called("videoPanelMotion", event); }
    // Keeping the event without drawing suppresses the default erase, so the old pixels may stay.
    void metaDataPanelErase(wxEraseEvent& event) override { Called("metaDataPanelErase", event); }
    // Draws nothing; the window system decides how often it paints, so the number of entries is
    // not fixed.
    void metaDataPanelPaint(wxPaintEvent& event) override;
    void chapterKeyDown(wxKeyEvent& event) override { Called("chapterKeyDown", event); }
    void chapterSelectDblClick(wxMouseEvent& event) override { Called("chapterSelectDblClick", event); }

    // In call order with repeats kept: two clicks on the shop link, then a close, give
    // OnShopLinkClicked, OnShopLinkClicked, OnClose. No lock guards it, so hooks and TakeCalls
    // belong on the same thread.
    std::vector<std::string> m_calls;
};
