// Printing a viewer's PDF document: fetched from the playback server,
// rendered with poppler and printed by the GTK print operation into a file.

#include "Components/PDFPrintHelper.h"
#include "ViewerFixture.h"

#include <gtk/gtk.h>

namespace ViewerTest {
namespace {

// Every test starts with a five-page PDF packed into an archive and served, and with its address
// in documentURL. The constructor does this, so the parameterised fixtures derived from it can
// call printInfo() at once. Page 2 is the one that the test of wide pages expects to be 400 by
// 300.
class PDFPrintHelperTest : public ViewerFixture {
protected:
    PDFPrintHelperTest()
    {
        Zida::ContentItem* item = addItem("document.vornpackage",
                                          buildArchive({{"CONTENT/doc.pdf", buildPDF(5, {2})}}),
                                          Zida::ContentItem::Package);
        item->metadata["PresentationFileName"] = "doc.pdf";
        documentURL = serve(item);
    }

    // Pastes the address into the JSON without escaping, so it must hold no quote or backslash.
    // For printInfo(true, 3, 5) the text ends in "restricted":true,"startIndex":3,"endIndex":5}.
    std::string printInfo(bool restricted, long long start, long long end) const
    {
        return R"({"documentURL":")" + documentURL + R"(","restricted":)" + (restricted ? "true" : "false") +
               R"(,"startIndex":)" + std::to_string(start) + R"(,"endIndex":)" + std::to_string(end) + "}";
    }

    std::string documentURL;
};

TEST_F(PDFPrintHelperTest, TheJobIsNamedAfterTheDocumentNotItsAddress)
{
    PDFPrintHelper helper(printInfo(false, 0, 0));
    ASSERT_TRUE(helper.hasDocument());
    EXPECT_EQ("doc.pdf", helper.jobName());
    EXPECT_NE(documentURL.find("doc.pdf"), 0u) << "the address holds more than the name";
}

// Searches depth first and returns the first tree view it meets, or null. This relies on the list
// of printers coming before any other tree view in the dialog.
GtkTreeView* printerList(GtkWidget* widget)
{
    // Tested before descending, because a tree view is itself a container.
    if (GTK_IS_TREE_VIEW(widget))
        return GTK_TREE_VIEW(widget);
    GtkTreeView* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        // The list is a fresh copy that must be freed, while the widgets in it still belong to the
        // container.
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
            found = printerList(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

// Chooses the printer that prints into a file in the dialog's list of
// printers, as a click on its row does; false while it is not listed.
bool chooseFilePrinter(GtkWidget* dialog)
{
    GtkTreeView* list = printerList(dialog);
    GtkTreeModel* model = list != nullptr ? gtk_tree_view_get_model(list) : nullptr;
    if (model == nullptr)
        return false;
    // Looked up by name because gtk/gtk.h does not declare GtkPrinter; the type comes from GTK's
    // separate header for Unix printing.
    const GType printerType = g_type_from_name("GtkPrinter");
    GtkTreeIter row;
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more; more = gtk_tree_model_iter_next(model, &row)) {
        // The model's column layout is internal to GTK, so the printer is found by type instead of
        // by a fixed column number. Columns of other types must be skipped: reading a string
        // column would store a char pointer in the GObject pointer.
        for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
            if (!g_type_is_a(gtk_tree_model_get_column_type(model, column), G_TYPE_OBJECT))
                continue;
            GObject* printer = nullptr;
            // Reading an object column adds a reference, which is dropped below; an empty cell
            // gives null.
            gtk_tree_model_get(model, &row, column, &printer, -1);
            gboolean toFile = FALSE;
            if (printer != nullptr) {
                // Only a GtkPrinter is asked for "is-virtual", since another class need not have
                // that property. For other objects toFile stays FALSE and the search goes on.
                if (g_type_is_a(G_OBJECT_TYPE(printer), printerType))
                    g_object_get(printer, "is-virtual", &toFile, nullptr);
                g_object_unref(printer);
            }
            if (toFile) {
                gtk_tree_selection_select_iter(gtk_tree_view_get_selection(list), &row);
                return true;
            }
        }
    }
    return false;
}

// The print dialog on the screen; null while none shows.
GtkWidget* printDialog()
{
    GtkWidget* dialog = nullptr;
    // Only the list itself is freed afterwards, as GTK adds no references to the windows in it.
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each != nullptr && dialog == nullptr; each = each->next)
        if (std::string(G_OBJECT_TYPE_NAME(each->data)) == "GtkPrintUnixDialog" && gtk_widget_get_visible(GTK_WIDGET(each->data)))
            dialog = GTK_WIDGET(each->data);
    g_list_free(windows);
    return dialog;
}

// The name the print dialog proposes for printing to a file: the last part
// of the file printer's output address, once that printer is chosen; empty
// until then.
std::string proposedFileName(GtkWidget* dialog)
{
    GObject* printer = nullptr;
    // g_object_get() adds a reference to the printer, so it is released as soon as the flag has
    // been read.
    g_object_get(dialog, "selected-printer", &printer, nullptr);
    gboolean toFile = FALSE;
    if (printer != nullptr) {
        g_object_get(printer, "is-virtual", &toFile, nullptr);
        g_object_unref(printer);
    }
    // Selecting the row and reading the name happen in separate calls: this one returns empty,
    // which makes the timer call again once the dialog has had time to react.
    if (!toFile) {
        chooseFilePrinter(dialog);
        return "";
    }
    GtkPrintSettings* settings = nullptr;
    g_object_get(dialog, "print-settings", &settings, nullptr);
    const char* uri = settings != nullptr ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
    // Copied before the settings are released, because the string belongs to them.
    const std::string address(uri != nullptr ? uri : "");
    if (settings != nullptr)
        g_object_unref(settings);
    // An address ending in "/out/doc.pdf" gives "doc.pdf". Without a slash rfind() returns npos,
    // and npos + 1 wraps to 0, so the whole text is returned and an empty one stays empty.
    return address.substr(address.rfind('/') + 1);
}

TEST_F(PDFPrintHelperTest, TheDialogProposesToPrintIntoAFileOfTheDocumentsName)
{
    PDFPrintHelper helper(printInfo(false, 0, 0));
    ASSERT_TRUE(helper.hasDocument());
    // The dialog runs its own loop: the name is read there, then it is cancelled.
    struct Watch {
        std::string proposed;
        gint64 deadline;
    } watch{"", g_get_monotonic_time() + 60 * G_USEC_PER_SEC};
    // Must be installed before startPrint(), which does not return while the dialog is open. The
    // lambda captures nothing, so that it converts to a plain GLib callback, and it reaches the
    // local watch through the data pointer.
    g_timeout_add(50, [](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        GtkWidget* dialog = printDialog();
        if (dialog != nullptr)
            watch->proposed = proposedFileName(dialog);
        // Polls every 50 ms until a name is there or 60 seconds have passed. At the deadline an
        // open dialog is still cancelled, so the test fails on an empty name instead of hanging.
        if (watch->proposed.empty() && g_get_monotonic_time() < watch->deadline)
            return G_SOURCE_CONTINUE;
        if (dialog != nullptr)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }, &watch);
    helper.startPrint(nullptr);
    EXPECT_EQ("doc.pdf", watch.proposed);
}

// The range counts from 1 and includes both ends; pages lists the page numbers expected on paper,
// in order. The name becomes part of the test's name, so it must be unique and alphanumeric.
struct RangeCase {
    const char* name;
    bool restricted;
    long long start;
    long long end;
    std::vector<int> pages;
};

class PrintRangeTest : public PDFPrintHelperTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PrintRangeTest, PrintsThePagesAskedFor)
{
    const RangeCase& c = GetParam();
    PDFPrintHelper helper(printInfo(c.restricted, c.start, c.end));
    ASSERT_TRUE(helper.hasDocument());
    EXPECT_EQ(static_cast<int>(c.pages.size()), helper.pageCount());
    // A range without pages must make exportTo() report failure, and there is then no file to
    // inspect.
    if (c.pages.empty()) {
        EXPECT_FALSE(helper.exportTo(dir.file("printed.pdf")));
        return;
    }
    ASSERT_TRUE(helper.exportTo(dir.file("printed.pdf")));
    ASSERT_EQ(static_cast<int>(c.pages.size()), pdfPageCount(dir.file("printed.pdf")));
    // Printed pages are numbered anew from 1: for the range 3 to 5, printed page 1 must contain
    // "Page 3".
    for (std::size_t i = 0; i < c.pages.size(); ++i)
        EXPECT_NE(std::string::npos, pdfPageText(dir.file("printed.pdf"), static_cast<int>(i) + 1)
                                         .find("Page " + std::to_string(c.pages[i])));
}

// An unrestricted job ignores its range, so 3 to 4 still prints all five pages. An end past the
// document is cut, so 4 to 99 gives 4 and 5. A negative number counts as a huge one: as an end it
// is cut to 5, as a start it lies behind every page.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PrintRangeTest,
    ::testing::Values(RangeCase{"Whole", false, 3, 4, {1, 2, 3, 4, 5}},
                      RangeCase{"ThreeToFive", true, 3, 5, {3, 4, 5}},
                      RangeCase{"OnePage", true, 2, 2, {2}},
                      RangeCase{"PastTheEnd", true, 4, 99, {4, 5}},
                      RangeCase{"EndBeforeStart", true, 4, 3, {}},
                      RangeCase{"NegativeEndIsALargeNumber", true, 5, -1, {5}},
                      RangeCase{"NegativeStartIsALargeNumber", true, -1, 3, {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST_F(PDFPrintHelperTest, WidePagesPrintUnscaledOnTurnedSheets)
{
    PDFPrintHelper helper(printInfo(true, 1, 2));
    ASSERT_TRUE(helper.exportTo(dir.file("printed.pdf")));
    EXPECT_EQ(2, pdfPageCount(dir.file("printed.pdf")));
    const auto size = pdfPageSize(dir.file("printed.pdf"), 1);
    EXPECT_NEAR(300, size.first, 1);
    EXPECT_NEAR(400, size.second, 1);
    const auto wide = pdfPageSize(dir.file("printed.pdf"), 2);
    // Comparing the longer and the shorter side accepts the turned sheet in either orientation,
    // while a page scaled to fit an upright sheet would fail.
    EXPECT_NEAR(400, std::max(wide.first, wide.second), 1);
    EXPECT_NEAR(300, std::min(wide.first, wide.second), 1);
}

// A "$" in info stands for the server's address, which is not known yet when the table of cases is
// built.
struct RefusedCase {
    const char* name;
    std::string info;
};

class RefusedPrintTest : public PDFPrintHelperTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPrintTest, LeavesNothingToPrint)
{
    std::string info = GetParam().info;
    // Cases without the mark must skip the replacement, as replace() throws when given npos as its
    // position.
    const auto mark = info.find("$");
    if (mark != std::string::npos)
        info.replace(mark, 1, serverAddress());
    PDFPrintHelper helper(info);
    EXPECT_FALSE(helper.hasDocument());
    EXPECT_FALSE(helper.exportTo(dir.file("printed.pdf")));
}

// The first three cases fail on the text itself, the next two on an address outside the local
// server, and the last two only on what the server answers.
INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedPrintTest,
    ::testing::Values(RefusedCase{"NotJSON", "print please"},
                      RefusedCase{"NotAnObject", "[1, 2]"},
                      RefusedCase{"NoDocument", R"({"restricted":false})"},
                      RefusedCase{"AnotherHost", R"({"documentURL":"http://192.0.2.1/doc.pdf"})"},
                      RefusedCase{"AFile", R"({"documentURL":"file:///etc/passwd"})"},
                      RefusedCase{"MissingOnTheServer", R"({"documentURL":"$/nothing/here.pdf"})"},
                      RefusedCase{"NotAPDF", R"({"documentURL":"$/_viewer/Scripts/PDFViewer/viewer.html"})"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

} // namespace
} // namespace ViewerTest
