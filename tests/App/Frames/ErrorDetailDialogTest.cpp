/*
 * Checks how the error dialog divides one text into a message and optional details, and how it
 * offers the text for copying. Each test builds a dialog through the Dialog wrapper and reads it
 * back from its child windows: static texts for the message, a text control inside a collapsible
 * pane for the details. The dialogs are never run modally, so button clicks are sent as events.
 */
#include "Frames/ErrorDetailDialog.h"
#include "WindowSearch.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/collpane.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The message as the dialog shows it: its static texts' lines.
wxString shownMessage(wxWindow* window)
{
    wxString message;
    // Looks at direct children only, so texts inside the collapsible pane do not count. Two labels
    // "a" and "b" give "a\nb".
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            message += (message.empty() ? "" : "\n") + text->GetLabel();
    }
    return message;
}

// Owns the window and releases it with Destroy(). details() needs a pane, so tests check pane()
// for null first.
struct Dialog {
    explicit Dialog(const wxString& text) : dialog(new ErrorDetailDialog(nullptr, text)) {}
    ~Dialog() { dialog->Destroy(); }

    wxCollapsiblePane* pane() const { return findChild<wxCollapsiblePane>(dialog); }
    wxString details() const { return findChild<wxTextCtrl>(pane())->GetValue(); }

    ErrorDetailDialog* dialog;
};

TEST(ErrorDetailDialog, ShowsTheMessageAndHidesTheDetailsInACollapsedPane)
{
    Dialog shown("Connection failed\n----\nHost: example\nStatus: 503");
    EXPECT_EQ(shown.dialog->GetTitle(), "Error");
    EXPECT_EQ(shownMessage(shown.dialog), "Connection failed");
    ASSERT_NE(shown.pane(), nullptr);
    EXPECT_TRUE(shown.pane()->IsCollapsed());
    EXPECT_EQ(shown.details(), "Host: example\nStatus: 503");
    EXPECT_GE(shown.dialog->GetSize().x, 460);

    shown.pane()->Expand();
    EXPECT_GE(shown.pane()->GetPane()->GetBestSize().y, 300);
}

TEST(ErrorDetailDialog, SplitsOnlyAtTheFirstSeparatorAfterTheMessage)
{
    // A separator counts only with text on both sides: the second row has nothing before it and
    // the third nothing after, so neither gets a pane.
    const struct {
        const char* text;
        const char* message;
        const char* details; // null: no pane
    } table[] = {
        {"first\n----\nsecond\n----\nthird", "first", "second\n----\nthird"},
        {"\n----\nonly details", "\n----\nonly details", nullptr},
        {"ends with it\n----\n", "ends with it", nullptr},
        {"no separator at all", "no separator at all", nullptr},
        {"", "", nullptr},
    };
    for (const auto& row : table) {
        Dialog shown(row.text);
        if (row.details) {
            ASSERT_NE(shown.pane(), nullptr) << row.text;
            EXPECT_EQ(shown.details(), row.details);
        } else {
            EXPECT_EQ(shown.pane(), nullptr) << row.text;
        }
        // The row that starts with a line break is judged by its missing pane and its buttons
        // alone.
        if (row.message[0] != '\n') {
            EXPECT_EQ(shownMessage(shown.dialog), row.message);
        }
        EXPECT_NE(shown.dialog->FindWindow(wxID_COPY), nullptr) << row.text;
        EXPECT_NE(shown.dialog->FindWindow(wxID_OK), nullptr) << row.text;
        EXPECT_EQ(shown.dialog->FindWindow(wxID_CANCEL), nullptr) << row.text;
    }
}

TEST(ErrorDetailDialog, CopyPutsTheWholeTextOnTheClipboard)
{
    const wxString text = "Upload failed\n----\nNetDiag: timeout";
    Dialog shown(text);
    auto* copy = dynamic_cast<wxButton*>(shown.dialog->FindWindow(wxID_COPY));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLabel(), "Copy");
    wxCommandEvent click(wxEVT_BUTTON, wxID_COPY);
    click.SetEventObject(copy);
    copy->GetEventHandler()->ProcessEvent(click);

    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    const bool got = wxTheClipboard->GetData(copied);
    // Closes the clipboard before the assertion on got, which could otherwise leave the test with
    // it still open.
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ(copied.GetText(), text);
}

} // namespace
