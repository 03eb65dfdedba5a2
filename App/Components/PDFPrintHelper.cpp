/*
 * Fetches a PDF from the local server, opens it with poppler and sends the chosen pages through a
 * GTK print operation. The constructor does all the loading: it reads the print information,
 * downloads the bytes and builds the Document; an exception on the way is logged and leaves
 * m_document null. startPrint and exportTo share Document::print and differ in the action, the
 * parent window and the target file. During the run GTK calls back into Document for each sheet's
 * size and drawing, and m_pages maps sheet numbers to page indexes in the PDF.
 */
#include "PDFPrintHelper.h"

#include "Components/PrintInformation.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/URI.h>

#include <wx/window.h>

#include <gtk/gtk.h>
#include <poppler.h>

#include <istream>
#include <iterator>
#include <vector>

namespace {

const std::streamsize maxDocumentBytes = 512LL * 1024 * 1024;

Poco::Logger& logger()
{
    return Poco::Logger::get("Print");
}

std::string fetchLocalDocument(const Poco::URI& uri)
{
    Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    session.setTimeout(Poco::Timespan(30, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, uri.getPathAndQuery(),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    // The session follows no redirect by itself, so a redirect ends here as an error and the
    // download stays at the checked address.
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK)
        throw Poco::IOException("The document could not be loaded", std::to_string(response.getStatus()));
    // Refuses an announced oversize before the body is read; a response without a length is caught
    // by the count in the loop.
    if (response.hasContentLength() && response.getContentLength64() > maxDocumentBytes)
        throw Poco::DataFormatException("The document is too large to print");
    std::string bytes;
    char buffer[64 * 1024];
    // The last read usually comes up short and sets the fail state; the gcount test keeps its
    // bytes from being lost, and the next read yields 0 and ends the loop.
    while (body.read(buffer, sizeof buffer) || body.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(body.gcount()));
        if (static_cast<std::streamsize>(bytes.size()) > maxDocumentBytes)
            throw Poco::DataFormatException("The document is too large to print");
    }
    return bytes;
}

// The last part of the address's path, decoded; the query is left out.
std::string documentNameOf(const Poco::URI& address)
{
    std::vector<std::string> segments;
    address.getPathSegments(segments);
    return segments.empty() ? std::string() : segments.back();
}

// The name without its extension: "Leaflet" for "Leaflet.pdf".
std::string baseNameOf(const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    // The last dot counts, so "a.b.pdf" gives "a.b"; a name whose last dot is its first character
    // stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// The opened document and the pages to print, by index from 0.
class PDFPrintHelper::Document
{
public:
    // g_bytes_new copies the data, so the caller's string need not outlive the constructor.
    Document(const std::string& bytes, const PrintInformation& information)
        : m_bytes(g_bytes_new(bytes.data(), bytes.size()))
    {
        GError* error = nullptr;
        m_document = poppler_document_new_from_bytes(m_bytes, nullptr, &error);
        if (!m_document) {
            const std::string reason = error ? error->message : "unknown error";
            g_clear_error(&error);
            // The destructor does not run for an object whose constructor throws, so the bytes
            // have to be released here.
            g_bytes_unref(m_bytes);
            throw Poco::DataFormatException("Not a PDF document", reason);
        }
        m_pages = information.PagesOf(static_cast<unsigned>(poppler_document_get_n_pages(m_document)));
    }

    ~Document()
    {
        g_object_unref(m_document);
        g_bytes_unref(m_bytes);
    }

    int pageCount() const { return static_cast<int>(m_pages.size()); }

    bool print(GtkPrintOperationAction action, GtkWindow* parent, const std::string& jobName,
               const std::string& exportPath)
    {
        GtkPrintOperation* operation = gtk_print_operation_new();
        if (!operation) {
            logger().error("Print operation could not be initialized");
            return false;
        }
        if (!jobName.empty()) {
            gtk_print_operation_set_job_name(operation, jobName.c_str());
            // Printing to a file proposes the document's own name, which
            // the file printer completes with the format's extension.
            GtkPrintSettings* settings = gtk_print_settings_new();
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, baseNameOf(jobName).c_str());
            gtk_print_operation_set_print_settings(operation, settings);
            g_object_unref(settings);
        }
        // GTK needs a page count above 0 before the run; startPrint and exportTo turn away an
        // empty selection first.
        gtk_print_operation_set_n_pages(operation, pageCount());
        // Points are poppler's page unit, and the full-page setting puts the origin at the sheet's
        // corner instead of inside the margins, so a page lands at its own size and place.
        gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
        gtk_print_operation_set_use_full_page(operation, TRUE);
        gtk_print_operation_set_show_progress(operation, FALSE);
        gtk_print_operation_set_embed_page_setup(operation, TRUE);
        if (!exportPath.empty())
            gtk_print_operation_set_export_filename(operation, exportPath.c_str());
        // The run below blocks until printing ends, so the plain this pointer stays valid for both
        // handlers.
        g_signal_connect(operation, "request-page-setup", G_CALLBACK(&Document::pageSetup), this);
        g_signal_connect(operation, "draw-page", G_CALLBACK(&Document::drawPage), this);

        GError* error = nullptr;
        const GtkPrintOperationResult result = gtk_print_operation_run(operation, action, parent, &error);
        // Cancelling the dialog is not an error result, so it returns true as well.
        const bool printed = result != GTK_PRINT_OPERATION_RESULT_ERROR;
        if (!printed)
            logger().error(std::string("Printing failed: ") + (error ? error->message : "unknown error"));
        g_clear_error(&error);
        g_object_unref(operation);
        return printed;
    }

private:
    // Turns GTK's sheet number into a PDF page: for a restricted range of 3 to 5, m_pages is {2,
    // 3, 4} and sheet 0 gives index 2. The caller owns the returned reference and must release it.
    PopplerPage* page(int number) const
    {
        return poppler_document_get_page(m_document, m_pages.at(static_cast<std::size_t>(number)));
    }

    // Each sheet takes its page's size; a page wider than high turns the
    // sheet, so it prints unscaled and upright.
    static void pageSetup(GtkPrintOperation*, GtkPrintContext*, gint number, GtkPageSetup* setup, gpointer self)
    {
        PopplerPage* page = static_cast<Document*>(self)->page(number);
        double width = 0, height = 0;
        poppler_page_get_size(page, &width, &height);
        g_object_unref(page);
        const bool landscape = width > height;
        // The paper is described upright and the orientation turns it: an 842 x 595 page becomes
        // 595 x 842 paper in landscape. Passing the wide size together with landscape would turn
        // it twice.
        GtkPaperSize* size = gtk_paper_size_new_custom("pdf-page", "PDF page", landscape ? height : width,
                                                       landscape ? width : height, GTK_UNIT_POINTS);
        gtk_page_setup_set_paper_size(setup, size);
        gtk_paper_size_free(size);
        gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                        : GTK_PAGE_ORIENTATION_PORTRAIT);
    }

    static void drawPage(GtkPrintOperation*, GtkPrintContext* context, gint number, gpointer self)
    {
        PopplerPage* page = static_cast<Document*>(self)->page(number);
        // The cairo context belongs to the print context, so it is not released here.
        poppler_page_render_for_printing(page, gtk_print_context_get_cairo_context(context));
        g_object_unref(page);
    }

    GBytes* m_bytes;
    PopplerDocument* m_document = nullptr;
    std::vector<int> m_pages;
};

PDFPrintHelper::PDFPrintHelper(const std::string& printInfoJSON)
{
    try {
        const PrintInformation information = PrintInformation::Read(printInfoJSON);
        const Poco::URI address = information.LocalDocumentAddress();
        const std::string bytes = fetchLocalDocument(address);
        m_jobName = documentNameOf(address);
        m_document = std::make_unique<Document>(bytes, information);
    } catch (const Poco::Exception& e) {
        // Poco::Exception derives from std::exception, so it has to be caught first; displayText
        // adds the detail that what() leaves out.
        logger().error("Nothing to print: " + e.displayText());
    } catch (const std::exception& e) {
        logger().error(std::string("Nothing to print: ") + e.what());
    }
}

// Defined here because unique_ptr needs the complete Document type to delete it.
PDFPrintHelper::~PDFPrintHelper() = default;

bool PDFPrintHelper::hasDocument() const
{
    return m_document != nullptr;
}

int PDFPrintHelper::pageCount() const
{
    // This can be 0 with a document loaded, when the restricted range selects no page, as with a
    // start index of 0.
    return m_document ? m_document->pageCount() : 0;
}

bool PDFPrintHelper::startPrint(wxWindow* window)
{
    // Covers a missing document too, because pageCount is 0 then; m_document is therefore not null
    // below.
    if (pageCount() == 0)
        return false;
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    // gtk_widget_get_toplevel returns the topmost ancestor even when that is no window, hence the
    // type check. Without a window the dialog simply has no parent.
    GtkWindow* parent = toplevel && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    return m_document->print(GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, m_jobName, std::string());
}

bool PDFPrintHelper::exportTo(const std::string& pdfPath)
{
    if (pageCount() == 0)
        return false;
    return m_document->print(GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, m_jobName, pdfPath);
}
