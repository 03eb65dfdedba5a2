/*
 * Builds the main window's widgets and routes their events to virtual handlers, which here only
 * skip the event. The constructor creates the menus from a table, then the library, video and
 * audio areas side by side, then the player bar, and connects the handlers last, when the widgets
 * exist. The same table serves building the menus and binding or unbinding their commands. The
 * Create methods share their results through members, so their order matters: a parent panel or
 * sizer must exist before the method that fills it. Sash positions are set once more at the first
 * idle event.
 */
#include "Layouts/ContentList.h"

#include "Controls/ContentItemsListBox.h"
#include "Controls/FocusFrame.h"
#include "Controls/PassivePanel.h"
#include "Controls/SearchField.h"
#include "Controls/WrappedText.h"
#include "Components/ResourceUtil.h"
#include "Components/WebViewHelper.h"

#include "Controls/wxCustomSlider.h"
#include "Controls/wxFlatButton.h"

#include <wx/animate.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/webview.h>

namespace {

using CommandHandler = void (ContentList::*)(wxCommandEvent&);

// Tells CreateMenus which menu an entry belongs to. Its selection treats whatever is neither
// Account nor Play as Help, so a new value needs a branch there too.
enum class MenuOf { Account, Play, Help };

// One entry of the menus, in menu order; separators have the identifier
// wxID_SEPARATOR and no handler.
struct MenuCommand
{
    // Separators carry a menu as well, since the entries of all menus stand in one flat table and
    // this field alone sorts them.
    MenuOf menu;
    int id;
    // The untranslated text, null for a separator. An empty text is a case of its own: it asks for
    // the toolkit's stock label.
    const char* label;
    // Key text that MenuLabel appends after a tab, or null for none. It is not translated.
    const char* accelerator;
    wxItemKind kind;
    // The state at the start only; later changes are made on the menu item, and this table is not
    // read again for them.
    bool enabled;
    // Null marks an entry without a command, which ConnectEvents skips.
    CommandHandler handler;
};

// The handlers are protected members of the layout; this accessor lets the
// table below name them.
struct Handlers : ContentList
{
    // C++ lets a derived class form a pointer to a protected member only when it names the member
    // through itself, hence &Handlers::OnNewsClicked in the table. The pointer still has the type
    // of a ContentList member, so it fits CommandHandler and can be bound to a plain ContentList.
    static const MenuCommand* Table(size_t* count);
};

const MenuCommand* Handlers::Table(size_t* count)
{
    // Built at the first call and kept for the life of the program, so the returned pointer stays
    // valid. wxTRANSLATE only marks a text for the catalogue; the translation is looked up in
    // MenuLabel, when the menus are built, and so follows the language set by then.
    static const MenuCommand table[] = {
        {MenuOf::Account, ID_SIGN_IN, wxTRANSLATE("&Sign In..."), nullptr, wxITEM_NORMAL, false,
         &Handlers::OnSignInClicked},
        {MenuOf::Account, ID_REDEEM_CODE, wxTRANSLATE("&Redeem Code..."), nullptr, wxITEM_NORMAL, false,
         &Handlers::OnRedeemCodeClicked},
        {MenuOf::Account, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Account, ID_UPDATE_CONTENT, wxTRANSLATE("&Update Content"), "F5", wxITEM_NORMAL, false,
         &Handlers::OnViewRefreshClicked},
        {MenuOf::Account, ID_SHOP, wxTRANSLATE("&Shop..."), nullptr, wxITEM_NORMAL, false, &Handlers::shopAction},
        {MenuOf::Account, ID_NEWS, wxTRANSLATE("&News..."), nullptr, wxITEM_NORMAL, false, &Handlers::OnNewsClicked},
        {MenuOf::Account, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Account, wxID_PREFERENCES, wxTRANSLATE("S&ettings..."), nullptr, wxITEM_NORMAL, true,
         &Handlers::settingsAction},
        {MenuOf::Account, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Account, wxID_EXIT, wxTRANSLATE("E&xit"), nullptr, wxITEM_NORMAL, true, &Handlers::exitAction},

        {MenuOf::Play, ID_PLAY_PAUSE, wxTRANSLATE("&Play/Pause"), "Ctrl+P", wxITEM_NORMAL, true,
         &Handlers::itemPlayAction},
        {MenuOf::Play, ID_STOP, wxTRANSLATE("&Stop"), "Ctrl+S", wxITEM_NORMAL, true, &Handlers::itemStopAction},
        {MenuOf::Play, ID_PREVIOUS, wxTRANSLATE("Pre&vious"), "Ctrl+B", wxITEM_NORMAL, true,
         &Handlers::skipPrevAction},
        {MenuOf::Play, ID_NEXT, wxTRANSLATE("&Next"), "Ctrl+F", wxITEM_NORMAL, true, &Handlers::skipNextAction},
        {MenuOf::Play, ID_MENU, wxTRANSLATE("Menu"), "Ctrl+M", wxITEM_NORMAL, false, &Handlers::mediaMenuAction},
        // The player inserts its Go To, audio and subtitle submenus between
        // these two separators.
        {MenuOf::Play, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Play, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Play, ID_REPEAT, wxTRANSLATE("&Repeat"), nullptr, wxITEM_CHECK, true, &Handlers::mediaRepeatAction},
        {MenuOf::Play, ID_SHUFFLE, wxTRANSLATE("&Shuffle"), nullptr, wxITEM_CHECK, true,
         &Handlers::mediaShuffleAction},
        {MenuOf::Play, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Play, ID_FULL_SCREEN, wxTRANSLATE("&Full Screen"), "Alt+Enter", wxITEM_NORMAL, false,
         &Handlers::fullscreenAction},
        {MenuOf::Play, ID_MUTE, wxTRANSLATE("&Mute"), nullptr, wxITEM_CHECK, true, &Handlers::muteAction},

        {MenuOf::Help, ID_CONTACT_SUPPORT, wxTRANSLATE("Contact &support..."), nullptr, wxITEM_NORMAL, true,
         &Handlers::supportReportAction},
        // An empty label shows the toolkit's stock label of wxID_HELP.
        {MenuOf::Help, wxID_HELP, "", nullptr, wxITEM_NORMAL, true, &Handlers::showHelpAction},
        {MenuOf::Help, wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR, true, nullptr},
        {MenuOf::Help, wxID_ABOUT, wxTRANSLATE("&About..."), nullptr, wxITEM_NORMAL, true, &Handlers::aboutAction},
    };
    *count = WXSIZEOF(table);
    return table;
}

// Expects an entry with a label: a separator's null label would be read at its first character, so
// CreateMenus handles separators before it calls this.
wxString MenuLabel(const MenuCommand& command)
{
    if (command.label[0] == '\0')
        return wxString();
    wxString label = wxGetTranslation(command.label);
    // wx takes the text after a tab as the shortcut: "&Update Content" and "F5" become one label
    // whose part behind the tab both shows at the right of the item and makes the key work.
    if (command.accelerator != nullptr)
        label << '\t' << command.accelerator;
    return label;
}

wxColour SystemColour(wxSystemColour index)
{
    return wxSystemSettings::GetColour(index);
}

// Connects or disconnects one handler, so that both directions are written once.
template <typename Event, typename Sink>
void Link(bool connect, wxEvtHandler* source, const wxEventTypeTag<Event>& type, void (Sink::*handler)(Event&),
          Sink* sink, int id = wxID_ANY)
{
    // Unbind finds a binding only by the same event type, handler, sink and identifier as Bind was
    // given. With one call for both directions these cannot differ. The template also ties the
    // handler's parameter to the event type, so a mismatched pair does not compile.
    if (connect)
        source->Bind(type, handler, sink, id);
    else
        source->Unbind(type, handler, sink, id);
}

}  // namespace

// Calls to virtual handlers during this constructor reach the versions in this class, because the
// derived part does not exist yet. An event that arrives while the window is being built is
// therefore just skipped.
ContentList::ContentList(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    SetSizeHints(wxSize(600, 400), wxDefaultSize);

    CreateMenus();

    // Made before the areas, because CreatePlayerControlBar adds its separator and panel to this
    // sizer itself, unlike the three areas, which the constructor adds.
    m_frameSizer = new wxBoxSizer(wxVERTICAL);
    m_infoBar = new wxInfoBarGeneric(this, wxID_ANY);
    m_infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    m_infoBar->SetEffectDuration(500);
    m_frameSizer->Add(m_infoBar, 0, wxEXPAND, 5);

    m_contentSizer = new wxBoxSizer(wxHORIZONTAL);
    // Creates m_contentListSplitter, which the next line adds; the video and audio calls below
    // work in the same way. All three areas get proportion 1 and are left visible here, so one of
    // them fills the width only while the other two are hidden.
    CreateLibraryArea();
    m_contentSizer->Add(m_contentListSplitter, 1, wxEXPAND, 5);
    CreateVideoArea();
    m_contentSizer->Add(m_mediaSizer, 1, wxEXPAND, 5);
    CreateAudioView();
    m_contentSizer->Add(m_audioView, 1, wxEXPAND, 5);
    m_frameSizer->Add(m_contentSizer, 1, wxEXPAND, 5);

    // Called after the content sizer was added, which places the bar below the content. The bar
    // has proportion 0 and keeps its own height when the frame grows.
    CreatePlayerControlBar();

    SetSizer(m_frameSizer);
    Layout();
    Centre(wxBOTH);

    // Comes last because the links are made on the widgets themselves, and a source that is still
    // unset would be used as a pointer.
    ConnectEvents(true);
}

// The child widgets are still alive at this point, as the base class destroys them afterwards. A
// derived class must leave the linked widgets in place until then, since the unbinding goes
// through their pointers.
ContentList::~ContentList()
{
    ConnectEvents(false);
}

// Fills the three menus in table order, then hands them to the menu bar and the bar to the frame,
// which own them from there on. The menu pointers kept as members are for access only and must not
// be deleted.
void ContentList::CreateMenus()
{
    m_menubar = new wxMenuBar(0);
    m_accountMenu = new wxMenu();
    m_playMenu = new wxMenu();
    m_helpMenu = new wxMenu();

    size_t count = 0;
    const MenuCommand* commands = Handlers::Table(&count);
    for (size_t i = 0; i < count; ++i) {
        const MenuCommand& command = commands[i];
        wxMenu* menu = command.menu == MenuOf::Account ? m_accountMenu
                       : command.menu == MenuOf::Play  ? m_playMenu
                                                       : m_helpMenu;
        // Leaves the loop early, so neither MenuLabel nor the item below ever sees a separator's
        // null label.
        if (command.kind == wxITEM_SEPARATOR) {
            menu->AppendSeparator();
            continue;
        }
        auto* item = new wxMenuItem(menu, command.id, MenuLabel(command), wxEmptyString, command.kind);
        // Appended before it is disabled: on GTK the native item comes into being when the item
        // joins its menu, and only then is there something to grey out.
        menu->Append(item);
        if (!command.enabled)
            item->Enable(false);
    }

    m_menubar->Append(m_accountMenu, _("&Account"));
    m_menubar->Append(m_playMenu, _("&Play"));
    m_menubar->Append(m_helpMenu, _("H&elp"));
    SetMenuBar(m_menubar);
}

// Nests two splitters. The outer one has the categories at the left and the content panel at the
// right; that panel holds the inner one, with the item list at the left and the item's details at
// the right. Panels are created as children of the splitter that will show them, which
// SplitVertically requires.
void ContentList::CreateLibraryArea()
{
    m_contentListSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                 wxSP_LIVE_UPDATE | wxSP_NO_XP_THEME | wxBORDER_NONE);
    // Bound here and not in ConnectEvents, since the handler removes itself after its first run.
    m_contentListSplitter->Bind(wxEVT_IDLE, &ContentList::m_contentListSplitterOnIdle, this);
    // A minimum above zero also keeps a pane from being dragged shut, which would undo the split.
    m_contentListSplitter->SetMinimumPaneSize(50);
    m_contentListSplitter->SetForegroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    m_contentListSplitter->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNSHADOW));

    m_categoryPanel = new wxPanel(m_contentListSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_NONE | wxTAB_TRAVERSAL);
    m_categoryPanel->SetBackgroundColour(*wxWHITE);
    auto* categorySizer = new wxBoxSizer(wxVERTICAL);

    m_searchCtrl = new SearchField(m_categoryPanel, wxID_ANY, wxTE_PROCESS_ENTER);
    m_searchCtrl->ShowCancelButton(false);
    categorySizer->Add(m_searchCtrl, 0, wxALL | wxEXPAND, 3);

    m_categoryDataViewCtrl = new wxDataViewCtrl(m_categoryPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                wxDV_NO_HEADER | wxBORDER_NONE);
    // Lies below the pane's starting width of 200, so the sizer has room for the tree and its
    // borders of 2 on each side.
    m_categoryDataViewCtrl->SetMinSize(wxSize(180, -1));
    categorySizer->Add(m_categoryDataViewCtrl, 1, wxALL | wxEXPAND, 2);

    // The choice reports an index, so the order of these texts is what a selection means: 0 is the
    // active content, 1 what is on this computer, 2 everything. A new filter put in between would
    // shift the ones after it.
    wxArrayString filters;
    filters.Add(_("Active Content"));
    filters.Add(_("On this computer"));
    filters.Add(_("All Content"));
    m_filterChoice = new wxChoice(m_categoryPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, filters, 0);
    m_filterChoice->SetSelection(0);
    categorySizer->Add(m_filterChoice, 0, wxALL | wxEXPAND, 3);

    m_categoryPanel->SetSizer(categorySizer);
    m_categoryPanel->Layout();
    categorySizer->Fit(m_categoryPanel);

    m_contentPanel = new wxPanel(m_contentListSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_contentPanel->SetBackgroundColour(*wxWHITE);
    auto* contentPanelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_contentItemSplitter = new wxSplitterWindow(m_contentPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                 wxSP_LIVE_UPDATE | wxSP_NO_XP_THEME);
    // With gravity 1 the left pane takes all of a width change. When the window grows by 100
    // pixels the item list grows by 100, and the details keep their width.
    m_contentItemSplitter->SetSashGravity(1.0);
    m_contentItemSplitter->Bind(wxEVT_IDLE, &ContentList::m_contentItemSplitterOnIdle, this);
    m_contentItemSplitter->SetMinimumPaneSize(50);
    m_contentItemSplitter->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNSHADOW));

    m_contentListPanel = new wxPanel(m_contentItemSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL);
    m_contentListPanel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNFACE));
    auto* listSizer = new wxBoxSizer(wxVERTICAL);

    // Needs m_contentListPanel as its parent, as does CreateRecommendationsPanel. The order of the
    // Add calls sets the order on screen: downloads, list, recommendations. Only the list has
    // proportion 1, so it alone takes the height that is left, also when one of the panels around
    // it is hidden and the list is laid out again.
    CreateDownloadPanel();
    listSizer->Add(m_downloadPanel, 0, wxEXPAND, 5);
    m_contentItemsListBox = new ContentItemsListBox(m_contentListPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                    wxBORDER_NONE);
    m_contentItemsListBox->SetMinSize(wxSize(100, -1));
    listSizer->Add(m_contentItemsListBox, 1, wxEXPAND, 2);
    CreateRecommendationsPanel();
    listSizer->Add(m_recommendationsPanel, 0, wxEXPAND, 5);

    m_contentListPanel->SetSizer(listSizer);
    m_contentListPanel->Layout();
    listSizer->Fit(m_contentListPanel);

    // Must run before the split below, which needs both panes.
    CreateItemDetailPanel();

    // Position 0 asks for the middle. The splitter hardly has its final width yet, so the idle
    // handler asks for it again.
    m_contentItemSplitter->SplitVertically(m_contentListPanel, m_itemDetailPanel, 0);
    contentPanelSizer->Add(m_contentItemSplitter, 1, wxEXPAND, 5);
    m_contentPanel->SetSizer(contentPanelSizer);
    m_contentPanel->Layout();
    contentPanelSizer->Fit(m_contentPanel);

    m_contentListSplitter->SplitVertically(m_categoryPanel, m_contentPanel, 200);
}

// Lays out a picture beside a column with the header row, title, gauge, progress and queue lines,
// closed by a thin line at the bottom. Only the header row inside the column can stretch in
// height.
void ContentList::CreateDownloadPanel()
{
    m_downloadPanel = new wxPanel(m_contentListPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);

    m_downloadBitmap = new wxStaticBitmap(m_downloadPanel, wxID_ANY, wxNullBitmap);
    rowSizer->Add(m_downloadBitmap, 0, wxALL | wxALIGN_CENTER, 5);

    auto* columnSizer = new wxBoxSizer(wxVERTICAL);
    m_downloadHeaderSizer = new wxBoxSizer(wxHORIZONTAL);

    // A download's error can be long: it wraps beside the links, whole with
    // its reason, which stays there once its prompt is closed.
    m_downloadLabel = new WrappedText(m_downloadPanel, _("Downloading"));
    m_downloadLabel->SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                    wxFONTWEIGHT_BOLD, false, wxEmptyString));
    // Measured after the bold font is set, as bold text is wider. The fixed minimum keeps room for
    // the starting word, and a longer text does not raise it, so an error cannot push the links
    // out of the row. The height of -1 stays open.
    m_downloadLabel->SetMinSize(wxSize(m_downloadLabel->GetBestSize().x, -1));
    m_downloadHeaderSizer->Add(m_downloadLabel, 1, wxALIGN_CENTER_VERTICAL, 5);

    const long linkStyle = wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxBORDER_NONE;
    m_downloadSuspendLink = new wxHyperlinkCtrl(m_downloadPanel, wxID_ANY, _("Suspend"), wxEmptyString,
                                                wxDefaultPosition, wxDefaultSize, linkStyle);
    m_downloadHeaderSizer->Add(m_downloadSuspendLink, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_downloadCancelLink = new wxHyperlinkCtrl(m_downloadPanel, wxID_ANY, _("Cancel"), wxEmptyString,
                                               wxDefaultPosition, wxDefaultSize, linkStyle);
    m_downloadHeaderSizer->Add(m_downloadCancelLink, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    columnSizer->Add(m_downloadHeaderSizer, 1, wxEXPAND, 5);

    m_downloadTitleText = new wxStaticText(m_downloadPanel, wxID_ANY, _("MyLabel"));
    columnSizer->Add(m_downloadTitleText, 0, wxEXPAND, 5);
    // The range is 100, so a caller sets the value as a percentage: a download of 50 MB out of 200
    // MB is 25.
    m_downloadGauge = new wxGauge(m_downloadPanel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    m_downloadGauge->SetValue(0);
    columnSizer->Add(m_downloadGauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    m_downloadProgressText = new wxStaticText(m_downloadPanel, wxID_ANY, wxEmptyString);
    columnSizer->Add(m_downloadProgressText, 0, wxEXPAND, 5);
    m_downloadQueueText = new wxStaticText(m_downloadPanel, wxID_ANY, _("349 items queued"));
    columnSizer->Add(m_downloadQueueText, 0, 0, 5);

    rowSizer->Add(columnSizer, 1, wxEXPAND, 5);
    panelSizer->Add(rowSizer, 1, wxTOP | wxBOTTOM | wxEXPAND, 5);

    auto* separator = new PassivePanel(m_downloadPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 1), wxTAB_TRAVERSAL);
    separator->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNSHADOW));
    // The upper limit holds the line at one pixel, while wxEXPAND still stretches it over the
    // panel's width.
    separator->SetMaxSize(wxSize(-1, 1));
    panelSizer->Add(separator, 0, wxEXPAND, 5);

    m_downloadPanel->SetSizer(panelSizer);
    m_downloadPanel->Layout();
    panelSizer->Fit(m_downloadPanel);
}

// Puts a header row over a panel for the items, which starts empty.
void ContentList::CreateRecommendationsPanel()
{
    m_recommendationsPanel = new wxPanel(m_contentListPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL);
    m_recommendationsPanel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNFACE));
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_recommendationsHeaderSizer = new wxBoxSizer(wxHORIZONTAL);

    m_recommendationsBitmap = new wxStaticBitmap(m_recommendationsPanel, wxID_ANY, wxNullBitmap);
    m_recommendationsHeaderSizer->Add(m_recommendationsBitmap, 0, wxALL | wxALIGN_CENTER, 3);
    m_recommendationsLabel = new wxStaticText(m_recommendationsPanel, wxID_ANY, _("Recommendations"));
    m_recommendationsHeaderSizer->Add(m_recommendationsLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // An empty stretching item takes the spare width and so pushes the shop link to the right
    // edge.
    m_recommendationsHeaderSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_shopLink = new wxHyperlinkCtrl(m_recommendationsPanel, wxID_ANY, _("Visit Shop"), wxEmptyString,
                                     wxDefaultPosition, wxDefaultSize, wxHL_ALIGN_RIGHT);
    m_recommendationsHeaderSizer->Add(m_shopLink, 0, wxALIGN_CENTER, 5);
    panelSizer->Add(m_recommendationsHeaderSizer, 0, wxEXPAND, 5);

    m_recommendationsItemsPanel = new PassivePanel(m_recommendationsPanel, wxID_ANY, wxDefaultPosition,
                                                   wxDefaultSize, wxTAB_TRAVERSAL);
    auto* itemsSizer = new wxBoxSizer(wxHORIZONTAL);
    // The sizer is set although it has no items yet, so code that fills the panel can add to it
    // straight away.
    m_recommendationsItemsPanel->SetSizer(itemsSizer);
    m_recommendationsItemsPanel->Layout();
    itemsSizer->Fit(m_recommendationsItemsPanel);
    panelSizer->Add(m_recommendationsItemsPanel, 0, wxEXPAND, 5);

    m_recommendationsPanel->SetSizer(panelSizer);
    m_recommendationsPanel->Layout();
    panelSizer->Fit(m_recommendationsPanel);
}

// Stacks title, cover, actions, properties and description in one column. The actions and
// properties sizers are created empty and take no height until something is added to them.
void ContentList::CreateItemDetailPanel()
{
    m_itemDetailPanel = new wxPanel(m_contentItemSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL);
    m_itemDetailPanel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_WINDOW));
    auto* detailSizer = new wxBoxSizer(wxVERTICAL);
    detailSizer->SetMinSize(wxSize(100, -1));

    m_itemTitlePanel = new PassivePanel(m_itemDetailPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_itemTitlePanel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_3DLIGHT));
    auto* titleSizer = new wxBoxSizer(wxVERTICAL);
    // Without automatic resizing a new title leaves the label's size alone, and the expanding
    // sizer decides the width. Otherwise a long title would grow the label beyond the pane.
    m_itemTitleText = new wxStaticText(m_itemTitlePanel, wxID_ANY, _("Title"), wxDefaultPosition, wxDefaultSize,
                                       wxST_NO_AUTORESIZE);
    titleSizer->Add(m_itemTitleText, 0, wxALL | wxEXPAND, 3);
    m_itemSubtitleText = new wxStaticText(m_itemTitlePanel, wxID_ANY, _("[Content]"), wxDefaultPosition,
                                          wxDefaultSize, wxST_NO_AUTORESIZE);
    titleSizer->Add(m_itemSubtitleText, 0, wxLEFT | wxEXPAND, 3);
    m_itemTitlePanel->SetSizer(titleSizer);
    m_itemTitlePanel->Layout();
    titleSizer->Fit(m_itemTitlePanel);
    detailSizer->Add(m_itemTitlePanel, 0, wxEXPAND, 5);

    m_itemCoverPanel = new PassivePanel(m_itemDetailPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_itemCoverPanel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNFACE));
    auto* coverSizer = new wxBoxSizer(wxVERTICAL);
    m_itemCoverBitmap = new wxStaticBitmap(m_itemCoverPanel, wxID_ANY, wxNullBitmap);
    coverSizer->Add(m_itemCoverBitmap, 0, wxALL | wxALIGN_CENTER, 5);
    m_itemCoverPanel->SetSizer(coverSizer);
    m_itemCoverPanel->Layout();
    coverSizer->Fit(m_itemCoverPanel);
    detailSizer->Add(m_itemCoverPanel, 0, wxEXPAND, 5);

    m_itemActionsSizer = new wxBoxSizer(wxVERTICAL);
    detailSizer->Add(m_itemActionsSizer, 0, wxEXPAND, 5);
    // A fixed gap of 20 pixels between the actions and the properties; with proportion 0 it does
    // not stretch.
    detailSizer->Add(0, 20, 0, wxEXPAND, 5);

    // Zero rows means as many as the items need: with two columns, six added items make three
    // rows. Items have to be added in pairs, or the later ones slip into the wrong column. Column
    // 1, the second, takes the spare width.
    m_itemPropertiesSizer = new wxFlexGridSizer(0, 2, 0, 0);
    m_itemPropertiesSizer->AddGrowableCol(1);
    m_itemPropertiesSizer->SetFlexibleDirection(wxBOTH);
    m_itemPropertiesSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    detailSizer->Add(m_itemPropertiesSizer, 0, wxEXPAND, 5);

    m_descriptionLabel = new wxStaticText(m_itemDetailPanel, wxID_ANY, _("Description:"));
    detailSizer->Add(m_descriptionLabel, 0, wxLEFT | wxTOP, 3);

    m_descriptionWebView = WebViewHelper::NewWebView(m_itemDetailPanel, wxID_ANY, wxWebViewDefaultURLStr,
                                                     wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault, 0,
                                                     wxWebViewNameStr, false);
    // The member can stay null, so code that fills the description has to test it. The view is the
    // only stretching item in this column; without it the spare height remains empty at the
    // bottom.
    if (m_descriptionWebView != nullptr)
        detailSizer->Add(m_descriptionWebView, 1, wxEXPAND | wxALL, FocusFrame::Margin(m_itemDetailPanel));

    m_itemDetailPanel->SetSizer(detailSizer);
    m_itemDetailPanel->Layout();
    detailSizer->Fit(m_itemDetailPanel);
}

// Uses a grid with a single cell whose row and column both grow, so the black panel fills the
// whole area. The grid is fixed at one by one and has no place for a second item.
void ContentList::CreateVideoArea()
{
    m_mediaSizer = new wxFlexGridSizer(1, 1, 0, 0);
    m_mediaSizer->AddGrowableCol(0);
    m_mediaSizer->AddGrowableRow(0);
    m_mediaSizer->SetFlexibleDirection(wxBOTH);
    m_mediaSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    m_videoPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_videoPanel->SetBackgroundColour(wxColour(0, 0, 0));
    // Left empty here and kept as a member, so that a video surface can be added and stretched
    // with the panel.
    m_videoSizer = new wxBoxSizer(wxVERTICAL);
    m_videoPanel->SetSizer(m_videoSizer);
    m_videoPanel->Layout();
    m_videoSizer->Fit(m_videoPanel);
    m_mediaSizer->Add(m_videoPanel, 1, wxALL | wxEXPAND, 0);
}

// Splits the view into the black panel, which metaDataPanelPaint may draw, and the chapter list at
// the right.
void ContentList::CreateAudioView()
{
    m_audioView = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    // Width changes go to the left pane, so the chapter list keeps its width while the window is
    // resized.
    m_audioView->SetSashGravity(1.0);
    m_audioView->Bind(wxEVT_IDLE, &ContentList::m_audioViewOnIdle, this);
    // Matches the minimum width of the chapter list set below; a smaller pane would cut the list
    // off.
    m_audioView->SetMinimumPaneSize(200);
    m_audioView->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNSHADOW));

    // The full repaint on resize matters for a panel that is drawn as a whole: otherwise only the
    // newly exposed strip would be redrawn, and centred or scaled content would be torn.
    m_metaDataPanel = new wxPanel(m_audioView, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxCLIP_CHILDREN | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE);
    m_metaDataPanel->SetBackgroundColour(wxColour(0, 0, 0));

    m_chapterPanel = new wxPanel(m_audioView, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxBORDER_NONE | wxTAB_TRAVERSAL);
    m_chapterPanel->SetBackgroundColour(wxColour(255, 255, 255));
    auto* chapterSizer = new wxBoxSizer(wxVERTICAL);
    m_chapterListCtrl = new wxListCtrl(m_chapterPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_NONE);
    m_chapterListCtrl->SetMinSize(wxSize(200, -1));
    chapterSizer->Add(m_chapterListCtrl, 1, wxEXPAND, 2);
    m_chapterPanel->SetSizer(chapterSizer);
    m_chapterPanel->Layout();
    chapterSizer->Fit(m_chapterPanel);

    m_audioView->SplitVertically(m_metaDataPanel, m_chapterPanel, 200);
}

// Creates one button of the player bar with its picture, tooltip and click handler. It needs
// m_playerControlPanel as the parent; the caller adds the button to a sizer.
wxFlatButton* ContentList::CreatePlayerButton(CommandHandler handler, const wxString& tooltip, const wxString& picture)
{
    wxBitmap bitmap;
    {
        // A picture missing from the resources leaves the button bare, with
        // no message box over a window still being built.
        wxLogNull quiet;
        // Inside the block so that the silence ends with it: errors logged by the button's
        // creation are reported as usual.
        bitmap = GetBitmapFromResource(picture, 0);
    }
    auto* button = new wxFlatButton(m_playerControlPanel, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, wxControlNameStr);
    // The binding is stored in the button and disappears with it, which is why ConnectEvents does
    // not list the player's buttons. The menu commands use the same handlers, so both ways lead to
    // the same method.
    button->Bind(wxEVT_BUTTON, handler, this);
    button->SetToolTip(tooltip);
    return button;
}

// Builds the bar from the top down: a separating line, the time slider with its text, then the row
// of buttons. It adds the line and the bar to the frame's sizer itself.
void ContentList::CreatePlayerControlBar()
{
    m_controlsSeparator = new PassivePanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 1), wxTAB_TRAVERSAL);
    m_controlsSeparator->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNSHADOW));
    m_frameSizer->Add(m_controlsSeparator, 0, wxEXPAND, 5);

    m_playerControlPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_playerControlPanel->SetBackgroundColour(SystemColour(wxSYS_COLOUR_BTNFACE));
    m_playerControlSizer = new wxBoxSizer(wxVERTICAL);
    m_playerControlSizer->Add(0, 3, 0, wxEXPAND, 5);

    m_timeSliderSizer = new wxBoxSizer(wxHORIZONTAL);
    m_timeSlider = new wxCustomSlider(m_playerControlPanel, wxID_ANY, 0, 0, 100, wxCustomSlider::ThumbStyleRing,
                                      wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    m_timeSliderSizer->Add(m_timeSlider, 1, wxALIGN_CENTER_VERTICAL, 5);
    // The fixed width and the right alignment keep the slider's end in place while the time
    // changes from "9:59" to "10:00".
    m_timeText = new wxStaticText(m_playerControlPanel, wxID_ANY, _("0:00"), wxDefaultPosition, wxSize(90, -1),
                                  wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_timeText->SetMinSize(wxSize(90, -1));
    m_timeSliderSizer->Add(m_timeText, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 3);
    m_playerControlSizer->Add(m_timeSliderSizer, 0, wxEXPAND, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    auto* statusSizer = new wxBoxSizer(wxHORIZONTAL);
    m_statusAnimation = new wxAnimationCtrl(m_playerControlPanel, wxID_ANY, wxNullAnimation, wxDefaultPosition,
                                            wxSize(16, 16), wxBORDER_NONE);
    statusSizer->Add(m_statusAnimation, 0, wxALIGN_CENTER_VERTICAL, 5);
    m_statusText = new wxStaticText(m_playerControlPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE);
    statusSizer->Add(m_statusText, 1, wxLEFT | wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The status at the left and the mode buttons at the right both have proportion 1, which keeps
    // the playback buttons in the middle. In a bar 1000 pixels wide with 200 for those buttons,
    // each side gets 400, as long as neither needs more.
    buttonRow->Add(statusSizer, 1, wxEXPAND, 5);

    m_prevButton = CreatePlayerButton(&ContentList::skipPrevAction, _("Previous"), "btn_prev");
    buttonRow->Add(m_prevButton, 0, wxALIGN_CENTER_VERTICAL, 2);
    m_playButton = CreatePlayerButton(&ContentList::itemPlayAction, _("Play/Pause"), "btn_play");
    buttonRow->Add(m_playButton, 0, wxALIGN_CENTER_VERTICAL, 2);
    m_stopButton = CreatePlayerButton(&ContentList::itemStopAction, _("Stop"), "btn_stop");
    buttonRow->Add(m_stopButton, 0, wxALL, 5);
    m_nextButton = CreatePlayerButton(&ContentList::skipNextAction, _("Next"), "btn_next");
    buttonRow->Add(m_nextButton, 0, wxALIGN_CENTER_VERTICAL, 2);

    auto* modeSizer = new wxBoxSizer(wxHORIZONTAL);
    m_shuffleButton = CreatePlayerButton(&ContentList::mediaShuffleAction, _("Shuffle"), "btn_shuffle");
    // A sizer gives a hidden button no space, so the row closes up. Showing it later needs a new
    // layout of the panel, or it appears without a proper place. The repeat and menu buttons start
    // in the same way.
    m_shuffleButton->Hide();
    modeSizer->Add(m_shuffleButton, 0, wxALL, 5);
    m_repeatButton = CreatePlayerButton(&ContentList::mediaRepeatAction, _("Repeat"), "btn_repeat");
    m_repeatButton->Hide();
    modeSizer->Add(m_repeatButton, 0, wxALL, 5);
    m_menuButton = CreatePlayerButton(&ContentList::mediaMenuAction, _("Menu"), "btn_menu");
    m_menuButton->Hide();
    modeSizer->Add(m_menuButton, 0, wxALIGN_CENTER_VERTICAL, 2);
    m_muteButton = CreatePlayerButton(&ContentList::muteAction, _("Mute/Unmute"), "btn_sound");
    modeSizer->Add(m_muteButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    m_volumeSlider = new wxCustomSlider(m_playerControlPanel, wxID_ANY, 0, 0, 100, wxCustomSlider::ThumbStyleBlock,
                                        wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    m_volumeSlider->SetMinSize(wxSize(80, -1));
    // Equal minimum and maximum fix the width at 80 pixels, whatever the row has to spare.
    m_volumeSlider->SetMaxSize(wxSize(80, -1));
    modeSizer->Add(m_volumeSlider, 0, wxALIGN_CENTER_VERTICAL, 5);
    // Takes the rest of the right-hand group's width and moves the full screen button to the far
    // end.
    modeSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_fullscreenButton = CreatePlayerButton(&ContentList::fullscreenAction, _("Fullscreen"), "btn_fullscreen");
    // Starts disabled like its menu entry in the table. The two are separate widgets, so code that
    // enables the command has to change both.
    m_fullscreenButton->Enable(false);
    modeSizer->Add(m_fullscreenButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttonRow->Add(modeSizer, 1, wxEXPAND, 5);

    m_playerControlSizer->Add(buttonRow, 1, wxEXPAND, 3);
    m_playerControlPanel->SetSizer(m_playerControlSizer);
    m_playerControlPanel->Layout();
    m_playerControlSizer->Fit(m_playerControlPanel);
    m_frameSizer->Add(m_playerControlPanel, 0, wxEXPAND, 5);
}

// Makes or removes the links between widgets and handlers, depending on the flag. The constructor
// calls it once with true and the destructor once with false; a second call with true would bind
// the handlers twice.
void ContentList::ConnectEvents(bool connect)
{
    Link(connect, this, wxEVT_ACTIVATE, &ContentList::frameActivate, this);
    Link(connect, this, wxEVT_CLOSE_WINDOW, &ContentList::OnClose, this);
    Link(connect, this, wxEVT_KEY_DOWN, &ContentList::frameKeyDown, this);
    Link(connect, this, wxEVT_SIZE, &ContentList::frameSizeChanged, this);

    size_t count = 0;
    const MenuCommand* commands = Handlers::Table(&count);
    for (size_t i = 0; i < count; ++i) {
        // Menu commands are bound on the frame and told apart by identifier. Without this test a
        // separator would bind a null handler.
        if (commands[i].handler != nullptr)
            Link(connect, this, wxEVT_MENU, commands[i].handler, this, commands[i].id);
    }

    Link(connect, m_categoryDataViewCtrl, wxEVT_SIZE, &ContentList::OnCategoryDataViewSizeChanged, this);
    Link(connect, m_filterChoice, wxEVT_CHOICE, &ContentList::OnFilterChoiceSelected, this);
    Link(connect, m_downloadSuspendLink, wxEVT_HYPERLINK, &ContentList::OnDownloadSuspendClicked, this);
    Link(connect, m_downloadCancelLink, wxEVT_HYPERLINK, &ContentList::OnDownloadCancelClicked, this);
    // Mouse and key events do not travel up to the parent window as command events do, so they are
    // bound on the very control that receives them. The frame's own key handler does not see the
    // keys pressed in the chapter list.
    Link(connect, m_contentItemsListBox, wxEVT_LEFT_DCLICK, &ContentList::contentListAction, this);
    Link(connect, m_shopLink, wxEVT_HYPERLINK, &ContentList::OnShopLinkClicked, this);
    Link(connect, m_videoPanel, wxEVT_MOTION, &ContentList::videoPanelMotion, this);
    Link(connect, m_metaDataPanel, wxEVT_ERASE_BACKGROUND, &ContentList::metaDataPanelErase, this);
    Link(connect, m_metaDataPanel, wxEVT_PAINT, &ContentList::metaDataPanelPaint, this);
    Link(connect, m_chapterListCtrl, wxEVT_KEY_DOWN, &ContentList::chapterKeyDown, this);
    Link(connect, m_chapterListCtrl, wxEVT_LEFT_DCLICK, &ContentList::chapterSelectDblClick, this);
}

// Runs once: it sets the sash when the window has its real size, which the constructor could not
// know, then unbinds itself. Without that the sash would jump back to 200 at each idle event and
// could not be dragged.
void ContentList::m_contentListSplitterOnIdle(wxIdleEvent& WXUNUSED(event))
{
    m_contentListSplitter->SetSashPosition(200, true);
    m_contentListSplitter->Unbind(wxEVT_IDLE, &ContentList::m_contentListSplitterOnIdle, this);
}

void ContentList::m_contentItemSplitterOnIdle(wxIdleEvent& WXUNUSED(event))
{
    // Zero means the middle of the splitter's width at this moment: 800 pixels give a sash at 400.
    // The same request in the constructor was answered from a width that was not final.
    m_contentItemSplitter->SetSashPosition(0, true);
    m_contentItemSplitter->Unbind(wxEVT_IDLE, &ContentList::m_contentItemSplitterOnIdle, this);
}

void ContentList::m_audioViewOnIdle(wxIdleEvent& WXUNUSED(event))
{
    // Sets the width of the left pane. From here on the gravity of 1 adds each change of the
    // window's width to that pane.
    m_audioView->SetSashPosition(200, true);
    m_audioView->Unbind(wxEVT_IDLE, &ContentList::m_audioViewOnIdle, this);
}

// The layout's handlers let the toolkit's default processing run; the main
// window overrides them.
void ContentList::frameActivate(wxActivateEvent& event) { event.Skip(); }
// Skipping lets the toolkit's default handling go on, which destroys the frame. An override that
// wants to keep the window open vetoes the event and does not skip it.
void ContentList::OnClose(wxCloseEvent& event) { event.Skip(); }
// A key that is not skipped goes no further, so an override should skip the keys it does not use.
void ContentList::frameKeyDown(wxKeyEvent& event) { event.Skip(); }
// The toolkit lays out the frame's sizer in its own size handling; an override that keeps the
// event has to call Layout itself.
void ContentList::frameSizeChanged(wxSizeEvent& event) { event.Skip(); }
void ContentList::OnSignInClicked(wxCommandEvent& event) { event.Skip(); }
void ContentList::OnRedeemCodeClicked(wxCommandEvent& event) { event.Skip(); }
void ContentList::OnViewRefreshClicked(wxCommandEvent& event) { event.Skip(); }
void ContentList::shopAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::OnNewsClicked(wxCommandEvent& event) { event.Skip(); }
void ContentList::settingsAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::exitAction(wxCommandEvent& event) { event.Skip(); }
// Reached from the menu entry and from the player bar's button, so an override cannot rely on the
// event's object or identifier. The same goes for the other commands that have a button.
void ContentList::itemPlayAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::itemStopAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::skipPrevAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::skipNextAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::mediaMenuAction(wxCommandEvent& event) { event.Skip(); }
// The menu entry is a check item, which the toolkit toggles before it sends the event. A click on
// the button leaves that mark as it was, so an override has to bring the two into line. Shuffle
// and mute have the same pair.
void ContentList::mediaRepeatAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::mediaShuffleAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::fullscreenAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::muteAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::supportReportAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::showHelpAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::aboutAction(wxCommandEvent& event) { event.Skip(); }
void ContentList::OnCategoryDataViewSizeChanged(wxSizeEvent& event) { event.Skip(); }
void ContentList::OnFilterChoiceSelected(wxCommandEvent& event) { event.Skip(); }
// When a link's event is skipped, wx goes on to open the link's address in the browser. An
// override that handles the click itself must therefore not skip it; this holds for the cancel and
// shop links as well.
void ContentList::OnDownloadSuspendClicked(wxHyperlinkEvent& event) { event.Skip(); }
void ContentList::OnDownloadCancelClicked(wxHyperlinkEvent& event) { event.Skip(); }
void ContentList::contentListAction(wxMouseEvent& event) { event.Skip(); }
void ContentList::OnShopLinkClicked(wxHyperlinkEvent& event) { event.Skip(); }
void ContentList::videoPanelMotion(wxMouseEvent& event) { event.Skip(); }
// Skipping leaves the background to the toolkit. An override that paints the whole panel can keep
// the event, which avoids flicker between the erased and the painted state.
void ContentList::metaDataPanelErase(wxEraseEvent& event) { event.Skip(); }
// An override that draws here creates a wxPaintDC for the panel, as wx asks of a paint handler.
void ContentList::metaDataPanelPaint(wxPaintEvent& event) { event.Skip(); }
void ContentList::chapterKeyDown(wxKeyEvent& event) { event.Skip(); }
void ContentList::chapterSelectDblClick(wxMouseEvent& event) { event.Skip(); }
