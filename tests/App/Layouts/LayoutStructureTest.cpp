// The generated layouts as their hand-written users rely on them: which
// controls exist, of which kind, where they sit, what they show at first.

#include "Layouts/BrowserFrame.h"
#include "Layouts/DigtialCopyResultDialog.h"
#include "Layouts/ExportProgDialog.h"
#include "LayoutInspection.h"
#include "Layouts/LoadingPanel.h"
#include "MemoryCatalogue.h"
#include "Layouts/NoContentPanel.h"

#include <gtest/gtest.h>

#include <wx/animate.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stockitem.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/toolbar.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// These texts serve twice: as the labels expected without a catalogue and as the keys of the test
// catalogue. A changed wording in a layout has to be changed here too.
const char* const kNoContentText = "Sign in to access your cloud content";
const char* const kLoadingText = "Loading...";
const char* const kPlaceholderText = "MyLabel";
const char* const kImportedText = "Digital copy imported to library.";
// The %s is compared literally, because the layout shows the text without filling it in.
const char* const kRemoveMediumText =
    "You may now remove the medium. To access your content later on start %s directly.";
const char* const kDesktopText = "Create shortcut on Desktop";
const char* const kMenuText = "Create shortcut in start menu";

// Every layout, built as its user builds it, on a hidden parent frame.
struct AllLayouts
{
    // The frame and the two panels are children of parent, while both dialogs are created without
    // one. Sizes and styles are passed explicitly, and later tests compare against them, for
    // example the 800 x 600 of the frame.
    AllLayouts()
        : parent(new wxFrame(nullptr, wxID_ANY, "parent"))
        , browser(new BrowserFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(800, 600),
                                   wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL))
        , noContent(new NoContentPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300),
                                       wxTAB_TRAVERSAL | wxBORDER_NONE))
        , loading(new LoadingPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300), wxTAB_TRAVERSAL))
        , progress(new ExportProgDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT))
        , result(new DigtialCopyResultDialog(nullptr, wxID_ANY, "Digital Copy", wxDefaultPosition, wxDefaultSize,
                                             wxDEFAULT_DIALOG_STYLE))
    {
    }

    ~AllLayouts()
    {
        // The dialogs have no parent that would delete them, so they are deleted here. The browser
        // frame goes before its parent, so parent is left with only the panels to destroy.
        delete result;
        delete progress;
        delete browser;
        delete parent;  // and the two panels with it
    }

    // The struct owns its windows through raw pointers, so a copy would delete each of them a
    // second time.
    AllLayouts(const AllLayouts&) = delete;
    AllLayouts& operator=(const AllLayouts&) = delete;

    // Members are initialised in the order of their declaration, and the frame and panels take
    // this pointer in their constructors. It has to stay the first member.
    wxFrame* parent;
    BrowserFrame* browser;
    NoContentPanel* noContent;
    LoadingPanel* loading;
    ExportProgDialog* progress;
    DigtialCopyResultDialog* result;
};

// Turns a wxString into bytes that can be compared with the literals and printed in failure
// messages. The result is a copy, so it does not depend on the temporary conversion buffer.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Walks one table over the windows and their controls, then checks the starting state of single
// controls that does not fit into the table.
TEST(LayoutsTest, MembersAreWindowsOfTheGivenKindsWithTheirDefaultStates)
{
    AllLayouts layouts;
    struct Row
    {
        const char* member;
        wxWindow* window;
        // Compared with IsKindOf, which also accepts derived classes; this is how BrowserFrame
        // passes as a wxFrame.
        wxClassInfo* kind;
        // Null leaves the name unchecked, as for the info bar, whereas "" demands an empty name,
        // as for the page book.
        const char* name;
        // Tells controls on a dialog's inner panel from those directly on the dialog: the buttons
        // belong to the dialog, the texts and pictures to the panel. Null means a window without a
        // parent.
        wxWindow* parent;
        // The window's own flag, not whether it can be seen on screen. A control can therefore be
        // true here while the dialog or frame around it is still hidden.
        bool shown;
    };
    const auto& l = layouts;
    const Row rows[] = {
        {"BrowserFrame", l.browser, wxCLASSINFO(wxFrame), "frame", l.parent, false},
        {"BrowserFrame::m_infoBar", l.browser->m_infoBar, wxCLASSINFO(wxInfoBar), nullptr, l.browser, false},
        {"BrowserFrame::m_pageBook", l.browser->m_pageBook, wxCLASSINFO(wxSimplebook), "", l.browser, true},
        {"BrowserFrame::m_toolBar", l.browser->m_toolBar, wxCLASSINFO(wxToolBar), "toolbar", l.browser, false},
        {"NoContentPanel", l.noContent, wxCLASSINFO(wxPanel), "panel", l.parent, true},
        {"NoContentPanel::m_logoBitmap", l.noContent->m_logoBitmap, wxCLASSINFO(wxStaticBitmap), "staticBitmap",
         l.noContent, true},
        {"NoContentPanel::m_messageText", l.noContent->m_messageText, wxCLASSINFO(wxStaticText), "staticText",
         l.noContent, true},
        {"LoadingPanel", l.loading, wxCLASSINFO(wxPanel), "panel", l.parent, true},
        {"LoadingPanel::m_animationCtrl", l.loading->m_animationCtrl, wxCLASSINFO(wxAnimationCtrl),
         "animationctrl", l.loading, true},
        {"LoadingPanel::m_statusText", l.loading->m_statusText, wxCLASSINFO(wxStaticText), "staticText", l.loading,
         true},
        {"ExportProgDialog", l.progress, wxCLASSINFO(wxDialog), "dialog", nullptr, false},
        {"ExportProgDialog::m_panel", l.progress->m_panel, wxCLASSINFO(wxPanel), "panel", l.progress, true},
        {"ExportProgDialog::m_iconBitmap", l.progress->m_iconBitmap, wxCLASSINFO(wxStaticBitmap), "staticBitmap",
         l.progress->m_panel, false},
        {"ExportProgDialog::m_messageText", l.progress->m_messageText, wxCLASSINFO(wxStaticText), "staticText",
         l.progress->m_panel, true},
        {"ExportProgDialog::m_detailText", l.progress->m_detailText, wxCLASSINFO(wxStaticText), "staticText",
         l.progress->m_panel, true},
        {"ExportProgDialog::m_stateBitmap", l.progress->m_stateBitmap, wxCLASSINFO(wxStaticBitmap), "staticBitmap",
         l.progress->m_panel, false},
        {"ExportProgDialog::m_progressGauge", l.progress->m_progressGauge, wxCLASSINFO(wxGauge), "gauge",
         l.progress->m_panel, true},
        {"ExportProgDialog::m_cancelButton", l.progress->m_cancelButton, wxCLASSINFO(wxButton), "button",
         l.progress, true},
        {"DigtialCopyResultDialog", l.result, wxCLASSINFO(wxDialog), "dialog", nullptr, false},
        {"DigtialCopyResultDialog::m_panel", l.result->m_panel, wxCLASSINFO(wxPanel), "panel", l.result, true},
        {"DigtialCopyResultDialog::m_titleText", l.result->m_titleText, wxCLASSINFO(wxStaticText), "staticText",
         l.result->m_panel, true},
        {"DigtialCopyResultDialog::m_okButton", l.result->m_okButton, wxCLASSINFO(wxButton), "button", l.result,
         true},
        {"DigtialCopyResultDialog::m_iconBitmap", l.result->m_iconBitmap, wxCLASSINFO(wxStaticBitmap),
         "staticBitmap", l.result->m_panel, true},
        {"DigtialCopyResultDialog::m_infoText", l.result->m_infoText, wxCLASSINFO(wxStaticText), "staticText",
         l.result->m_panel, true},
        {"DigtialCopyResultDialog::m_desktopShortcutCheck", l.result->m_desktopShortcutCheck,
         wxCLASSINFO(wxCheckBox), "check", l.result->m_panel, true},
        {"DigtialCopyResultDialog::m_menuShortcutCheck", l.result->m_menuShortcutCheck, wxCLASSINFO(wxCheckBox),
         "check", l.result->m_panel, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        // Stops the test on a null member, since the checks below dereference it.
        ASSERT_NE(row.window, nullptr);
        EXPECT_TRUE(row.window->IsKindOf(row.kind)) << Utf8(row.window->GetClassInfo()->GetClassName());
        if (row.name != nullptr) {
            EXPECT_EQ(Utf8(row.window->GetName()), row.name);
        }
        EXPECT_EQ(row.window->GetParent(), row.parent);
        EXPECT_EQ(row.window->IsShown(), row.shown);
    }

    // The tool bar is also registered with the frame, which then positions it itself. That is why
    // it has no entry in the frame's sizer description in SizersPlaceEveryControl.
    EXPECT_EQ(l.browser->GetToolBar(), l.browser->m_toolBar);
    // Tool bar and page book start empty; whoever creates the frame has to fill them.
    EXPECT_EQ(l.browser->m_toolBar->GetToolsCount(), 0u);
    EXPECT_EQ(l.browser->m_pageBook->GetPageCount(), 0u);

    for (const wxStaticBitmap* bitmap : {l.noContent->m_logoBitmap, l.progress->m_iconBitmap,
                                         l.progress->m_stateBitmap, l.result->m_iconBitmap})
        EXPECT_FALSE(bitmap->GetBitmap().IsOk()) << "layouts load no pictures";

    EXPECT_FALSE(l.loading->m_animationCtrl->GetAnimation().IsOk());
    EXPECT_FALSE(l.loading->m_animationCtrl->IsPlaying());
    // With no animation loaded, the explicit minimum size keeps a 32 x 32 place free for it.
    EXPECT_EQ(l.loading->m_animationCtrl->GetMinSize(), wxSize(32, 32));

    EXPECT_EQ(l.progress->m_progressGauge->GetRange(), 100);
    EXPECT_EQ(l.progress->m_progressGauge->GetValue(), 0);
    // Only the height is fixed. The width comes from the EXPAND flag of the gauge's item in its
    // vertical sizer.
    EXPECT_EQ(l.progress->m_progressGauge->GetMinSize().GetHeight(), 18);
    // The standard ids matter for behaviour: wxDialog closes by itself on wxID_CANCEL and wxID_OK,
    // and the button sizer recognises its buttons by the same ids.
    EXPECT_EQ(l.progress->m_cancelButton->GetId(), wxID_CANCEL);
    EXPECT_EQ(l.progress->m_buttonSizer->GetCancelButton(), l.progress->m_cancelButton);
    EXPECT_EQ(l.result->m_okButton->GetId(), wxID_OK);
    EXPECT_EQ(l.result->m_buttonSizer->GetAffirmativeButton(), l.result->m_okButton);
    // Both sides are free of mnemonic markers: GetLabelText strips them and wxSTOCK_NOFLAGS asks
    // for the stock label without them. Asking wxWidgets for the label avoids a fixed wording that
    // would depend on the language.
    for (const wxButton* button : {l.progress->m_cancelButton, l.result->m_okButton})
        EXPECT_EQ(Utf8(button->GetLabelText()), Utf8(wxGetStockLabel(button->GetId(), wxSTOCK_NOFLAGS)));

    EXPECT_TRUE(l.result->m_desktopShortcutCheck->IsChecked());
    EXPECT_TRUE(l.result->m_menuShortcutCheck->IsChecked());
}

TEST(LayoutsTest, StylesAndColoursAreTheGivenOnes)
{
    AllLayouts layouts;
    const auto& l = layouts;
    struct StyleRow
    {
        const char* member;
        const wxWindow* window;
        // Bits that must be set, not the complete style of the window.
        long style;
    };
    const StyleRow styles[] = {
        {"BrowserFrame", l.browser, wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL},
        {"BrowserFrame::m_toolBar", l.browser->m_toolBar, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER},
        {"NoContentPanel", l.noContent, wxTAB_TRAVERSAL | wxBORDER_NONE},
        {"LoadingPanel::m_statusText", l.loading->m_statusText, wxALIGN_CENTER},
        {"ExportProgDialog", l.progress, wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT},
        {"ExportProgDialog::m_panel", l.progress->m_panel, wxTAB_TRAVERSAL},
        {"ExportProgDialog::m_stateBitmap", l.progress->m_stateBitmap, wxBORDER_STATIC},
        {"ExportProgDialog::m_progressGauge", l.progress->m_progressGauge, wxGA_HORIZONTAL | wxGA_SMOOTH},
        {"DigtialCopyResultDialog::m_panel", l.result->m_panel, wxTAB_TRAVERSAL},
    };
    for (const StyleRow& row : styles) {
        SCOPED_TRACE(row.member);
        // Masking ignores additional bits, which the toolkit may set on its own. With 0110
        // expected, an actual 1110 passes, while 0100 fails because one wanted bit is absent.
        EXPECT_EQ(row.window->GetWindowStyleFlag() & row.style, row.style);
    }
    EXPECT_FALSE(l.progress->m_progressGauge->IsVertical());

    const wxColour white(255, 255, 255, 255);
    // The system colours are read at run time, so this holds under any desktop theme. The loading
    // panel and the result panel use a fixed white instead and do not follow the theme.
    EXPECT_EQ(l.noContent->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(l.noContent->m_messageText->GetForegroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    EXPECT_EQ(l.loading->GetBackgroundColour(), white);
    EXPECT_EQ(l.result->m_panel->GetBackgroundColour(), white);

    const wxFont font = l.loading->m_statusText->GetFont();
    EXPECT_EQ(font.GetPointSize(), 13);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(font.GetUnderlined());
}

// Compares each window's sizer tree as one line of text, so a moved control, a changed flag or a
// different border shows up as a readable difference.
TEST(LayoutsTest, SizersPlaceEveryControl)
{
    AllLayouts layouts;
    const auto& l = layouts;
    // Maps controls, and also the two button sizers, to the short words used in the expected
    // strings. A word may occur twice, such as "panel" or "message", because each description
    // covers the tree of one window only.
    const LayoutNames names = {
        {l.browser->m_infoBar, "infoBar"},
        {l.browser->m_pageBook, "pageBook"},
        {l.noContent->m_logoBitmap, "logo"},
        {l.noContent->m_messageText, "message"},
        {l.loading->m_animationCtrl, "animation"},
        {l.loading->m_statusText, "status"},
        {l.progress->m_panel, "panel"},
        {l.progress->m_iconBitmap, "icon"},
        {l.progress->m_messageText, "message"},
        {l.progress->m_detailText, "detail"},
        {l.progress->m_stateBitmap, "state"},
        {l.progress->m_progressGauge, "gauge"},
        {l.progress->m_buttonSizer, "buttons"},
        {l.result->m_panel, "panel"},
        {l.result->m_iconBitmap, "icon"},
        {l.result->m_titleText, "title"},
        {l.result->m_infoText, "info"},
        {l.result->m_desktopShortcutCheck, "desktop"},
        {l.result->m_menuShortcutCheck, "menu"},
        {l.result->m_buttonSizer, "buttons"},
    };
    struct Row
    {
        const char* window;
        const wxSizer* sizer;
        const char* expected;
    };
    // V and H give the direction of a sizer, and braces enclose its items. After each item come
    // proportion, flags and border: "message 0/EXPAND|ALL/5" does not grow along the sizer, fills
    // it across, and has a border of 5 on all sides. A ~ stands where there is no named control.
    // In NoContentPanel the two ~ items of proportion 1 share the spare height equally, which
    // keeps logo and message vertically centred.
    const Row rows[] = {
        {"BrowserFrame", l.browser->GetSizer(), "V{infoBar 0/EXPAND/0, pageBook 1/EXPAND/0}"},
        {"NoContentPanel", l.noContent->GetSizer(),
         "V{~ 1/EXPAND/5, logo 0/ALL|CENTER_H/5, message 0/ALL|CENTER_H/5, ~ 1/EXPAND/5}"},
        {"LoadingPanel", l.loading->GetSizer(),
         "V{~ 1/EXPAND/5, animation 0/ALL|CENTER/5, status 0/EXPAND|ALL/5, ~ 1/EXPAND/5}"},
        {"ExportProgDialog", l.progress->GetSizer(), "V{panel 1/EXPAND/5, buttons 0/EXPAND|TOP|BOTTOM/5}"},
        {"ExportProgDialog::m_panel", l.progress->m_panel->GetSizer(),
         "H{icon 0/ALL/5, V{H{V{message 0/EXPAND|ALL/5, detail 0/EXPAND|ALL/5, ~ 1/EXPAND/5} 1/EXPAND/5, "
         "state 0/ALL|CENTER_V/5} 1/EXPAND/5, gauge 0/EXPAND|ALL/5} 1/EXPAND/5}"},
        {"DigtialCopyResultDialog", l.result->GetSizer(), "V{panel 1/EXPAND/5, buttons 0/EXPAND|ALL/5}"},
        {"DigtialCopyResultDialog::m_panel", l.result->m_panel->GetSizer(),
         "H{icon 0/ALL/5, V{title 0/ALL/5, info 0/ALL/5, ~ 1/EXPAND/5, desktop 0/ALL/5, menu 0/ALL/5} 1/EXPAND/5}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        EXPECT_EQ(DescribeSizer(row.sizer, names), row.expected);
    }

    // The users set minimum sizes on the dialogs' top sizers; these are the defaults.
    EXPECT_EQ(l.progress->GetSizer()->GetMinSize(), wxSize(400, 150));
    // GetMinSize returns the larger of the size that was set and the size the contents need.
    // Equality therefore also shows that the controls fit into 400 x 180; a longer text or a
    // further control could push the value above it.
    EXPECT_EQ(l.result->GetSizer()->GetMinSize(), wxSize(400, 180));
}

// Runs without installing a catalogue, so each label must equal the source text. The placeholder
// and the empty detail text are what the progress dialog shows until its user sets something else.
TEST(LayoutsTest, ShowsItsTextsUntranslatedWithoutCatalogue)
{
    AllLayouts layouts;
    const auto& l = layouts;
    EXPECT_EQ(Utf8(l.noContent->m_messageText->GetLabel()), kNoContentText);
    EXPECT_EQ(Utf8(l.loading->m_statusText->GetLabel()), kLoadingText);
    EXPECT_EQ(Utf8(l.progress->m_messageText->GetLabel()), kPlaceholderText);
    EXPECT_EQ(Utf8(l.progress->m_detailText->GetLabel()), "");
    EXPECT_EQ(Utf8(l.result->m_titleText->GetLabel()), kImportedText);
    EXPECT_EQ(Utf8(l.result->m_desktopShortcutCheck->GetLabel()), kDesktopText);
    EXPECT_EQ(Utf8(l.result->m_menuShortcutCheck->GetLabel()), kMenuText);

    // Wrapped at 340 pixels, and the placeholder shows as it stands.
    const wxString info = l.result->m_infoText->GetLabel();
    // Wrapping puts a line break where a space was. Turning the breaks back into spaces must give
    // the original sentence, which shows that no word was split or lost.
    wxString joined = info;
    joined.Replace("\n", " ");
    EXPECT_EQ(Utf8(joined), kRemoveMediumText);
    // Passing '\0' as the escape character switches escaping off, so the label is cut at line
    // breaks and nowhere else.
    const wxArrayString lines = wxSplit(info, '\n', '\0');
    EXPECT_GT(lines.size(), 1u) << "the text is wider than 340 pixels and is wrapped";
    // Measured with the control's own font, since the width in pixels depends on it. A line of
    // exactly 340 pixels is still allowed.
    for (const wxString& line : lines)
        EXPECT_LE(l.result->m_infoText->GetTextExtent(line).GetWidth(), 340) << Utf8(line);
}

// Gives each text a recognisable translation and expects that translation in the controls. A label
// that bypassed the lookup would appear without the prefix.
TEST(LayoutsTest, TextsPassThroughTheTranslationLookup)
{
    const std::vector<std::string> texts = {kNoContentText, kLoadingText, kPlaceholderText, kImportedText,
                                            kRemoveMediumText, kDesktopText, kMenuText};
    // Keys are the source texts, so "Loading..." is mapped to "DE Loading...".
    std::map<std::string, std::string> catalogue;
    for (const std::string& text : texts)
        catalogue[text] = "DE " + text;
    // Has to exist before the layouts are built, because their labels are checked right after
    // construction. Being declared first, it also outlives them.
    ScopedMemoryCatalogue translations("VornPlayer", catalogue);
    // Without the catalogue, every row below would fail for a reason that has nothing to do with
    // the layouts.
    ASSERT_TRUE(translations.loaded());

    AllLayouts layouts;
    const auto& l = layouts;
    // Undoes the wrapping of the info text, whose translation may break at other places than the
    // source text. Labels without a line break come through unchanged.
    auto unwrapped = [](const wxWindow* window) {
        wxString label = window->GetLabel();
        label.Replace("\n", " ");
        return Utf8(label);
    };
    struct Row
    {
        const char* member;
        const wxWindow* window;
        const char* text;
    };
    const Row rows[] = {
        {"NoContentPanel::m_messageText", l.noContent->m_messageText, kNoContentText},
        {"LoadingPanel::m_statusText", l.loading->m_statusText, kLoadingText},
        {"ExportProgDialog::m_messageText", l.progress->m_messageText, kPlaceholderText},
        {"DigtialCopyResultDialog::m_titleText", l.result->m_titleText, kImportedText},
        {"DigtialCopyResultDialog::m_infoText", l.result->m_infoText, kRemoveMediumText},
        {"DigtialCopyResultDialog::m_desktopShortcutCheck", l.result->m_desktopShortcutCheck, kDesktopText},
        {"DigtialCopyResultDialog::m_menuShortcutCheck", l.result->m_menuShortcutCheck, kMenuText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        // The prefix must appear once at the front, followed by the whole source text. For the
        // info text this also shows that translation comes before wrapping, as a text with breaks
        // already in it would not match its key.
        EXPECT_EQ(unwrapped(row.window), "DE " + std::string(row.text));
    }
}

// Passes values that differ from those in AllLayouts, so a constructor that ignored an argument in
// favour of a built-in value would be noticed.
TEST(LayoutsTest, ConstructorArgumentsReachTheWindow)
{
    auto parent = std::make_unique<wxFrame>(nullptr, wxID_ANY, "parent");
    // A concrete id, because with wxID_ANY the toolkit would pick one and there would be nothing
    // to compare.
    const int id = 4711;
    // Declared after parent and so destroyed before it, which lets the frame be deleted here and
    // not a second time by its parent.
    std::vector<std::unique_ptr<wxWindow>> topLevels;
    topLevels.emplace_back(new BrowserFrame(parent.get(), id, "Viewer", wxDefaultPosition, wxSize(700, 500),
                                            wxCAPTION | wxRESIZE_BORDER));
    topLevels.emplace_back(new ExportProgDialog(nullptr, id, "Export", wxDefaultPosition, wxDefaultSize,
                                                wxCAPTION | wxDIALOG_NO_PARENT));
    topLevels.emplace_back(new DigtialCopyResultDialog(nullptr, id, "Digital Copy", wxDefaultPosition,
                                                       wxDefaultSize, wxCAPTION | wxCLOSE_BOX));
    // Titles and styles are matched to topLevels by index, so all three lists must keep the same
    // order.
    const wxString titles[] = {"Viewer", "Export", "Digital Copy"};
    const long styles[] = {wxCAPTION | wxRESIZE_BORDER, wxCAPTION | wxDIALOG_NO_PARENT, wxCAPTION | wxCLOSE_BOX};
    for (size_t i = 0; i < topLevels.size(); ++i) {
        // The cast is valid because the list holds only a frame and two dialogs, and both kinds
        // derive from wxTopLevelWindow.
        auto* window = static_cast<wxTopLevelWindow*>(topLevels[i].get());
        SCOPED_TRACE(Utf8(titles[i]));
        EXPECT_EQ(window->GetId(), id);
        EXPECT_EQ(Utf8(window->GetTitle()), Utf8(titles[i]));
        EXPECT_EQ(window->GetWindowStyleFlag() & styles[i], styles[i]);
        // wxDEFAULT_FRAME_STYLE contains wxMAXIMIZE_BOX and none of the styles passed here does.
        // The flag would give away a frame that mixes the default into the caller's style.
        EXPECT_FALSE(window->HasFlag(wxMAXIMIZE_BOX)) << "the default style is not added";
    }
    // Checked for the frame alone, since the dialogs were given wxDefaultSize.
    EXPECT_EQ(topLevels[0]->GetSize(), wxSize(700, 500));

    // Raw pointers suffice because parent owns both panels and deletes them. The panels get
    // different ids, positions and sizes, so that one cannot pass with the values of the other.
    auto* noContent = new NoContentPanel(parent.get(), id, wxPoint(3, 4), wxSize(200, 100), wxBORDER_SIMPLE);
    auto* loading = new LoadingPanel(parent.get(), id + 1, wxPoint(5, 6), wxSize(210, 110), wxBORDER_SIMPLE);
    EXPECT_EQ(noContent->GetId(), id);
    EXPECT_EQ(noContent->GetRect(), wxRect(3, 4, 200, 100));
    EXPECT_EQ(noContent->GetBorder(), wxBORDER_SIMPLE);
    EXPECT_EQ(loading->GetId(), id + 1);
    EXPECT_EQ(loading->GetRect(), wxRect(5, 6, 210, 110));
    EXPECT_EQ(loading->GetBorder(), wxBORDER_SIMPLE);
}

TEST(LayoutsTest, BrowserFrameOpensAtItsSizeAndKeepsItsMinimum)
{
    AllLayouts layouts;
    BrowserFrame* frame = layouts.browser;
    EXPECT_EQ(frame->GetMinSize(), wxSize(640, 480));
    // wxDefaultSize stands for no limit, so the frame can grow freely.
    EXPECT_EQ(frame->GetMaxSize(), wxDefaultSize);
    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));

    // Both dimensions lie below the minimum, so the request must be raised: 300 to at least 640
    // and 200 to at least 480.
    frame->SetSize(wxSize(300, 200));
    EXPECT_GE(frame->GetSize().GetWidth(), 640);
    EXPECT_GE(frame->GetSize().GetHeight(), 480);
}

// The client area is measured because that is the space a sizer fills; title bar and borders come
// on top of it. A larger area is accepted, a smaller one would mean that the dialog was not fitted
// to its sizer.
TEST(LayoutsTest, DialogsFitAroundTheirMinimumClientArea)
{
    AllLayouts layouts;
    const struct
    {
        const char* dialog;
        wxDialog* window;
        wxSize minimum;
    } rows[] = {
        {"ExportProgDialog", layouts.progress, wxSize(400, 150)},
        {"DigtialCopyResultDialog", layouts.result, wxSize(400, 180)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        const wxSize client = row.window->GetClientSize();
        EXPECT_GE(client.GetWidth(), row.minimum.GetWidth());
        EXPECT_GE(client.GetHeight(), row.minimum.GetHeight());
    }
}

TEST(LayoutsTest, HiddenProgressPicturesTakeNoSpaceUntilShown)
{
    AllLayouts layouts;
    ExportProgDialog* dialog = layouts.progress;
    for (wxStaticBitmap* bitmap : {dialog->m_iconBitmap, dialog->m_stateBitmap}) {
        // Each picture sits in a horizontal row; its width counts only when shown.
        wxSizer* row = bitmap->GetContainingSizer();
        // Both lookups are asserted because their results are dereferenced further down.
        ASSERT_NE(row, nullptr);
        wxSizerItem* item = row->GetItem(bitmap);
        ASSERT_NE(item, nullptr);
        // A sizer item for a window reports that window's own shown flag, so hiding the control is
        // enough and the sizer needs no separate call.
        EXPECT_FALSE(item->IsShown());

        // CalcMin works the size out anew on each call and leaves hidden items out, so the change
        // can be measured without a layout pass or a visible dialog.
        const wxSize before = row->CalcMin();
        bitmap->Show();
        EXPECT_TRUE(item->IsShown());
        // The width grows even though no picture is loaded: the item's border of 5 on the left and
        // right alone adds 10.
        EXPECT_GT(row->CalcMin().GetWidth(), before.GetWidth());
        bitmap->Hide();
        // Hiding must give back the exact earlier size, so that a picture can be switched on and
        // off without the row keeping the extra space.
        EXPECT_EQ(row->CalcMin(), before);
    }
}

}  // namespace
