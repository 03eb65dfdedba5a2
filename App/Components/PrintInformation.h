#pragma once

#include <Poco/URI.h>

#include <string>
#include <vector>

// What a viewer page asks to print, read from the JSON object its script
// sends: "documentURL", "restricted" and the pages "startIndex" to
// "endIndex" counted from 1, which are printed alone when "restricted" is
// true. The page script is not trusted: the document must come from the
// application's own playback server.
class PrintInformation {
public:
    // Throws Poco::Exception for anything but an object naming a document.
    static PrintInformation Read(const std::string& json);

    // The document's address on the local server; throws
    // Poco::InvalidArgumentException for any other address.
    Poco::URI LocalDocumentAddress() const;

    // The pages to print of a document with pageCount pages, by index from
    // 0; pages past the document's end are left out rather than printed blank.
    std::vector<int> PagesOf(unsigned pageCount) const;

private:
    std::string m_documentURL;
    bool m_restricted = false;
    unsigned m_startIndex = 0;
    unsigned m_endIndex = 0;
};
