/*
 * Builds archives, PDF files, books and films as test material, reads PDF files back, and sets up
 * a catalogue with a playback server. The usual path is to build the bytes, turn them into an item
 * with addItem and serve it, which returns an address a web view can load. pumpUntil then keeps
 * events moving until the page has reached the wanted state, and evaluate asks the page about it.
 */
#include "ViewerFixture.h"

#include "Components/ResourceUtil.h"
#include "files/ZipCreator.h"
#include "net/URI.h"

#include <wx/app.h>
#include <wx/webview.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace ViewerTest {

std::string buildArchive(const std::vector<Entry>& entries)
{
    std::ostringstream out;
    {
        // The archive is closed, and the creator destroyed at the end of this block, before the
        // bytes are taken from the stream.
        Zida::ZipCreator zip(out, true);
        for (const Entry& entry : entries) {
            zip.addEntry(entry.name, entry.content.size(), Zida::ZipArchiveFile::COMPRESSION_STORED);
            zip.write(entry.content.data(), static_cast<std::streamsize>(entry.content.size()));
        }
        zip.close();
    }
    return out.str();
}

namespace {

// Cairo calls this for each piece of the document it produces; closure is the string that buildPDF
// passed in, and the pieces are appended in the order they arrive.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::string buildPDF(int pages, const std::vector<int>& landscapePages)
{
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, &bytes, 300, 400);
    cairo_t* cr = cairo_create(surface);
    for (int page = 1; page <= pages; ++page) {
        // Page numbers count from 1, so {2} turns the second page to 400 by 300 points and leaves
        // the others at 300 by 400.
        const bool landscape = std::find(landscapePages.begin(), landscapePages.end(), page) != landscapePages.end();
        // Cairo wants the size set before anything is drawn on the page it applies to.
        cairo_pdf_surface_set_size(surface, landscape ? 400 : 300, landscape ? 300 : 400);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 40, 80);
        cairo_show_text(cr, ("Page " + std::to_string(page)).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the document through appendToString, so it has to come before
    // bytes is returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// A reader goes from container.xml to content.opf, whose manifest names the files and whose spine
// gives their order; toc.ncx holds the chapter labels. The ids and paths in these texts must
// therefore agree with each other and with the entry names.
std::string buildEPub()
{
    const std::string container =
        "<?xml version=\"1.0\"?><container version=\"1.0\" "
        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
        "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>";
    const std::string opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Two Chapters</dc:title>"
        "<dc:identifier id=\"id\">vorn-test-book</dc:identifier><dc:language>en</dc:language></metadata>"
        "<manifest><item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
        "<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"two\" href=\"two.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine toc=\"ncx\"><itemref idref=\"one\"/><itemref idref=\"two\"/></spine></package>";
    const std::string ncx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head/>"
        "<docTitle><text>Two Chapters</text></docTitle><navMap>"
        "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>First</text></navLabel><content src=\"one.xhtml\"/></navPoint>"
        "<navPoint id=\"n2\" playOrder=\"2\"><navLabel><text>Second</text></navLabel><content src=\"two.xhtml\"/></navPoint>"
        "</navMap></ncx>";
    auto chapter = [](const std::string& title) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
               title + "</title></head><body><h1>" + title + "</h1><p id=\"text\">The " + title +
               " chapter of the book.</p></body></html>";
    };
    // The ePub container format wants the mimetype entry first and uncompressed; the list order
    // and buildArchive's stored entries see to that.
    return buildArchive({{"mimetype", "application/epub+zip"},
                         {"META-INF/container.xml", container},
                         {"OEBPS/content.opf", opf},
                         {"OEBPS/toc.ncx", ncx},
                         {"OEBPS/one.xhtml", chapter("First")},
                         {"OEBPS/two.xhtml", chapter("Second")}});
}

// Makes 10 frames of 160 by 120 pixels with a tone, placing the index before the media data so
// that playback can begin before the whole file is read. The film also stays in the folder, which
// must exist.
std::string buildFilm(const std::string& folder)
{
    const std::string path = folder + "/film.mp4";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i "
                                "sine=frequency=440:sample_rate=22050 -t 1 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                                "-movflags +faststart '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return std::string();
    return VornTest::readFile(path);
}

namespace {

// The path must be absolute, as GLib makes no URI of a relative one; the result is null then, and
// also when Poppler cannot open the file. The caller releases the document.
PopplerDocument* openPDF(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
    g_free(uri);
    return document;
}

} // namespace

int pdfPageCount(const std::string& path)
{
    PopplerDocument* document = openPDF(path);
    if (!document)
        return -1;
    const int pages = poppler_document_get_n_pages(document);
    g_object_unref(document);
    return pages;
}

std::string pdfPageText(const std::string& path, int page)
{
    PopplerDocument* document = openPDF(path);
    if (!document)
        return std::string();
    std::string text;
    // Poppler counts pages from 0, so page 1 is index 0; a page that does not exist leaves the
    // text empty.
    if (PopplerPage* p = poppler_document_get_page(document, page - 1)) {
        gchar* raw = poppler_page_get_text(p);
        text = raw ? raw : "";
        g_free(raw);
        g_object_unref(p);
    }
    g_object_unref(document);
    return text;
}

std::pair<double, double> pdfPageSize(const std::string& path, int page)
{
    std::pair<double, double> size{0, 0};
    PopplerDocument* document = openPDF(path);
    if (!document)
        return size;
    if (PopplerPage* p = poppler_document_get_page(document, page - 1)) {
        poppler_page_get_size(p, &size.first, &size.second);
        g_object_unref(p);
    }
    g_object_unref(document);
    return size;
}

// The condition is tested before the time limit, so one that already holds succeeds even with 0
// seconds. The limit is looked at between rounds and does not interrupt a handler that takes
// longer.
bool pumpUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        bool busy = false;
        while (g_main_context_iteration(nullptr, FALSE))
            busy = true;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        // Sleeps only after a round in which GLib had nothing to do, which keeps the wait from
        // taking up a processor core.
        if (!busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The text is placed inside String(...), so it has to be a single expression and not statements; 1
// + 1 gives "2".
std::string evaluate(wxWebView* view, const std::string& expression)
{
    wxString result;
    // Pages that are still loading have no body yet: such a question has no
    // answer rather than an error.
    const std::string script = "(function () { try { return String(" + expression + "); } catch (e) { return ''; } })()";
    if (!view->RunScript(wxStrFromStd(script), &result))
        return std::string();
    return StdFromWxStr(result);
}

ViewerFixture::ViewerFixture()
{
    manager.setStatusPath(dir.file("status"));
    manager.setResourcePath(VORN_VIEWER_PACKAGE_DIR);
    manager.initDataBase();
    // The server was made with port 0, so the system picks a free port, which is known only after
    // this.
    server.start();
    SetResourcesDir(VORN_RESOURCES_DIR);
}

// Stops the server while the items and parameters still exist. The members then go in reverse
// order of declaration: parameters and items before the manager to which the items point.
ViewerFixture::~ViewerFixture()
{
    SetResourcesDir(wxString());
    server.stop();
}

Zida::ContentItem* ViewerFixture::addItem(const std::string& name, const std::string& bytes,
                                          Zida::ContentItem::ContentType type)
{
    const Zida::URI uri = Zida::URI::forFile(dir.write(name, bytes));
    items.push_back(std::make_unique<Zida::ContentItem>(&manager, uri, type, false));
    // A catalogue row, so that the item keeps a resume point and annotations.
    Zida::ContentItem* item = items.back().get();
    // The item is already in the list, so the first gets 1001 and the next 1002.
    item->ProjectId = 1000 + static_cast<int>(items.size());
    item->DBinsert();
    return item;
}

std::string ViewerFixture::serve(Zida::ContentItem* item)
{
    Zida::PlaybackHTTPServerParams* created = nullptr;
    item->createPlaybackParams(Zida::AccessServed, &created);
    // Takes ownership at once, so that the raw pointer is wrapped exactly once. created stays
    // valid for the return below because served holds it.
    served.emplace_back(created);
    server.addParams(served.back());
    for (const char* viewer : {"video", "viewer"}) {
        Zida::PlaybackHTTPServerParams* params = nullptr;
        EXPECT_FALSE(item->createViewerParams(viewer, &params).empty()) << viewer;
        served.emplace_back(params);
        server.addParams(served.back());
    }
    server._externalPrintType = 1;
    return created->_playbackURL;
}

void ViewerFixture::stopServing()
{
    // The server gives up the parameters before the fixture drops its own share; the items
    // themselves stay.
    for (const auto& params : served)
        server.removeParams(params);
    served.clear();
}

std::string ViewerFixture::serverAddress() const
{
    return "http://127.0.0.1:" + std::to_string(server.port());
}

} // namespace ViewerTest
