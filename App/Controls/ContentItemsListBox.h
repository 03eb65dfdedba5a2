#pragma once

#include "Controls/ContentDownloadEvent.h"
#include "Controls/ContentItemEvent.h"
#include "Controls/CoverCache.h"
#include "Controls/UIElementRenderer.h"

#include "item/ContentItem.h"
#include "item/SectionedContentItemList.h"

#include <wx/arrstr.h>
#include <wx/stopwatch.h>
#include <wx/vlbox.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class NoContentPanel;

namespace Zida {
class ContentManager;
class WebCache;
class WebCacheData;
} // namespace Zida

// A library change or an arrived cover (posted by the list to itself, then
// passed on to the handlers bound on the list).
wxDECLARE_EVENT(wxEVT_CONTENTITEM_CHANGED, ContentItemEvent);
// Whether a download transfers, and how far and fast.
wxDECLARE_EVENT(wxEVT_CONTENT_DOWNLOAD_STATUS, ContentDownloadEvent);
// The list's selected item changed (processed at once).
wxDECLARE_EVENT(wxEVT_CONTENTITEM_SELECTED, ContentItemEvent);

// The main window's item list: a virtual, owner-drawn list of the items of
// one category that match the search text and the library's item filter,
// grouped under section headers in the "titles" and "artists" categories.
// Only the visible rows are measured, drawn and given covers; the covers are
// fetched through the library's web cache and kept within a memory limit.
class ContentItemsListBox : public wxVListBox
{
public:
    enum ImageType { ImageDownload = 0, ImageMovie = 1, ImageMusic = 2, ImageBook = 3 };

    // The memory the covers may take unless told otherwise.
    static constexpr std::size_t DEFAULT_COVER_MEMORY = 24 * 1024 * 1024;

    ContentItemsListBox();
    ContentItemsListBox(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0,
                        const wxString& name = wxVListBoxNameStr);
    ~ContentItemsListBox() override;

    void InitItemSize();
    void setContentManager(Zida::ContentManager* manager);
    void setDefaultImage(ImageType type, const wxBitmap& bitmap);

    // Shows another category (forgetting the selection) or search text
    // (keeping the selection when it is still listed).
    void SetCategory(const std::string& path);
    const std::string& GetCategory() const { return m_category; }
    void SetFilter(const wxString& text);
    const wxString& GetFilter() const { return m_filter; }
    void updateView();

    // Notifies wxEVT_CONTENTITEM_SELECTED when the item differs from the
    // selected one and notify is set, and always for null.
    void setSelectedItem(Zida::ContentItem* item, bool notify);
    // The selected item. While a list change waits for the reload, the
    // change may have deleted it: then it is the library's item under the
    // selection's content id, null once that has gone.
    Zida::ContentItem* getSelectedItem() const;
    // The selected item's content id, kept however the item fares.
    const std::string& GetSelectedContentId() const { return m_selectedContentId; }
    // The row of the item; -1 when it is not listed.
    int GetItemPosition(const Zida::ContentItem* item) const;
    // The item of a row; null beyond the rows.
    Zida::ContentItem* GetRowItem(size_t row) const;
    wxString GetItemTitle(size_t row) const;
    // The row's section header; empty for rows inside a section.
    wxString GetSectionTitle(size_t row) const;

    void SetOverlayWindow(wxWindow* window);
    wxWindow* GetOverlayWindow() const { return m_overlayWindow; }
    void ShowEmptyPanel(const wxString& text);
    // The empty panel's text while it shows, else empty.
    wxString GetEmptyPanelText() const;
    void NotifyDownloadStatus(bool active, int progress, int rate);
    // The pause after which typed letters start a new search of the titles.
    void SetTypeAheadPause(const wxLongLong& microseconds) { m_typeAheadPause = microseconds; }

    wxBitmap getItemIcon(const Zida::ContentItem* item, bool* isDefault = nullptr) const;
    int GetImageHeight() const { return m_imageHeight; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetSectionHeaderHeight() const { return m_sectionHeaderHeight; }
    double GetScaleFactor() const { return m_scaleFactor; }

    // The row's texts as they are drawn.
    static wxString GetStatusText(const Zida::ContentItem& item);
    // The status text's lines, wrapped within the row's text width: the
    // row grows by the lines past its first, so that a download's error
    // shows whole with its reason. None without a status.
    wxArrayString GetStatusLines(const Zida::ContentItem& item) const;
    static wxString GetSecondLine(const Zida::ContentItem& item);
    static ImageType GetDefaultImageType(const Zida::ContentItem& item);

    CoverCache& GetCovers() { return m_covers; }

    // The list takes the keyboard itself, never one of the panels laid on
    // it (the loading and the empty panel, pictures and texts only): as a
    // container of windows it would hand the focus to the one that last had
    // it, hidden or not, and drop out of the tab order while one can take it.
    void SetFocus() override;
    void SetCanFocus(bool canFocus) override;

    // Library threads: only post events, mark the rows out of date and hand
    // decoded covers over.
    void onContentItemChanged(const Zida::ContentItemChange& change);
    void WebDataAvailable(const Zida::WebCacheData& data);

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    void UpdateScrollbar() override;
    virtual void OnChar(wxKeyEvent& event);

private:
    void Init();
    // Scrolls the selected row into whole view, its section header with it,
    // when the list's height or rows changed under it: the scroll helper
    // keeps the first visible row, so a row chosen near the bottom is cut
    // or pushed out of view when a panel above or below the list comes.
    void ShowSelectedRowWhole();
    // The person scrolled the list: the selection may leave the view.
    void OnScrolledAway(wxEvent& event);
    void OnRightDown(wxMouseEvent& event);
    // The list box takes Space as a click on the selected row before it
    // becomes a character: while a title is being typed it is one.
    void OnSpaceWhileTyping(wxKeyEvent& event);
    // Selects the first title that starts with what was typed within the
    // pause, the character added.
    void TypeAhead(wxChar typed);
    // Whether letters typed into the list are being searched for: until the
    // pause has passed, a space belongs to the title being typed.
    bool IsTypingAhead() const;
    void ContentItemChanged(ContentItemEvent& event);
    // A change queued by a library thread, handed on with the item the
    // library still holds; dropped when it meant only the item, now gone.
    void HandOnChange(const ContentItemEvent& queued);
    // Library thread: a download's progress, of which the main thread hears
    // once for however many arrived since it last did.
    void QueueDownloadProgress(const Zida::ContentItem& item);
    void DeliverDownloadProgress();
    // The cover at the address, asked for the item, arrived. The item's row
    // is announced as changed, so that whatever shows the cover draws it;
    // while a list change hides the rows, the selected item is, when this is
    // its cover.
    void CoverArrived(std::string url, const Zida::ContentItem* requestedFor);
    void OnListBoxSelected(wxCommandEvent& event);
    void RequestVisibleCovers();
    // The rows for the main thread's readers: empty while a library change
    // has made them out of date and the reload has not run yet. The caller
    // holds m_rowsLock.
    const Zida::SectionedContentItemList& UsableRows() const;
    int GetItemPositionLocked(const Zida::ContentItem* item) const;
    void DrawRow(wxDC& dc, const wxRect& rect, const std::string& section, Zida::ContentItem& item,
                 size_t n) const;
    // The status's lines of the item, counted as the rows' heights take
    // them: at least one.
    std::size_t StatusLineCount(const Zida::ContentItem& item) const;

    NoContentPanel* m_emptyPanel = nullptr;
    wxWindow* m_overlayWindow = nullptr;
    Zida::ContentManager* m_contentManager = nullptr;
    Zida::ContentItem* m_selectedItem = nullptr;
    std::string m_selectedContentId;
    // The item selected last, kept while the list shows nothing; a new
    // category forgets it.
    std::string m_lastSelectedContentId;
    Zida::WebCache* m_webCache = nullptr;

    // Rebuilt on the main thread only. A library thread that adds, removes
    // or resets items marks them out of date under the lock and counts the
    // change, so that no row of an item that may be gone is drawn between
    // the change and the reload.
    Zida::SectionedContentItemList m_rows;
    mutable std::mutex m_rowsLock;
    bool m_rowsStale = false;
    std::atomic<unsigned> m_listChanges{0};

    // The status lines of the rows last measured with more than one, by
    // item (main thread; forgotten at each reload). A change that makes an
    // item's count differ moves the rows below its own.
    mutable std::map<const Zida::ContentItem*, std::size_t> m_wrappedStatusLines;

    std::map<ImageType, wxBitmap> m_defaultImages;
    // Mutable: drawing counts a cover as used.
    mutable CoverCache m_covers{DEFAULT_COVER_MEMORY};
    std::map<enum Zida::ContentItem::StorageStatus, wxBitmap> m_storageImages;
    // The cloud as a selected row shows it, in the selection's text colour.
    wxBitmap m_selectedCloudImage;
    UIElementRenderer m_renderer{*this};

    wxString m_typeAheadText;
    wxStopWatch m_typeAheadWatch;
    wxLongLong m_typeAheadPause;

    // The content ids of items whose download progressed since the main
    // thread last heard of it, and whether it is to hear of them.
    std::mutex m_progressLock;
    std::vector<std::string> m_progressContentIds;
    bool m_progressDeliveryQueued = false;

    // Whether the selected row stays whole in view while the list changes:
    // from a selection until the person scrolls the list.
    bool m_keepSelectionShown = false;
    int m_rowHeight = 16;
    int m_sectionHeaderHeight = 16;
    int m_imageHeight = 10;
    int m_secondLineOffset = 0;
    // Read by the web cache's thread: set before a manager is attached.
    std::atomic<int> m_coverSize{14};
    std::atomic<double> m_scaleFactor{1.0};

    wxString m_filter;
    std::string m_category;

    wxDECLARE_DYNAMIC_CLASS(ContentItemsListBox);
};
