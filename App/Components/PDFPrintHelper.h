#pragma once

#include <memory>
#include <string>

class wxWindow;

// Prints a PDF document that a viewer page asks for: the print information is
// a JSON object with "documentURL" (a document on the local playback server),
// "restricted", and the pages "startIndex" to "endIndex" counted from 1,
// which are printed alone when "restricted" is true. Pages are printed at
// their own size, without scaling, turned to landscape where they are wider
// than high. The document is rendered with poppler and printed through the
// GTK print operation.
class PDFPrintHelper
{
public:
    // Invalid or unreachable print information leaves nothing to print; the
    // reason is logged.
    explicit PDFPrintHelper(const std::string& printInfoJSON);
    ~PDFPrintHelper();

    PDFPrintHelper(const PDFPrintHelper&) = delete;
    PDFPrintHelper& operator=(const PDFPrintHelper&) = delete;

    bool hasDocument() const;
    // The name the print job and its dialog go by: the document's file name,
    // never its address (which holds the server's access key).
    const std::string& jobName() const { return m_jobName; }
    // The number of pages that printing would print.
    int pageCount() const;

    // Shows the print dialog over the window and prints; false when there was
    // nothing to print or no print operation could be made.
    bool startPrint(wxWindow* window);
    // Prints without a dialog into a PDF file, through the same operation.
    bool exportTo(const std::string& pdfPath);

private:
    class Document;
    std::unique_ptr<Document> m_document;
    std::string m_jobName;
};
