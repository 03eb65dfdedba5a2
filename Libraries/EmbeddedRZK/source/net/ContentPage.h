#pragma once

#include "net/ServiceContentRecord.h"

#include <cstddef>
#include <deque>
#include <string>

namespace Zida {

// A page of the service's "content" answer as it came: its text, a list of
// the counted number of elements. A catalogue load holds every page before
// it applies any; the text is the smallest form of the records (read into
// ServiceContentRecords, each takes several times its text's size in small
// allocations), and the records are read from it only when they are
// applied, one page at a time.
class ContentPage {
public:
    ContentPage(std::string text, std::size_t size);

    // The number of the page's elements.
    std::size_t size() const { return _size; }

    // The page's records, read from its text, which is then let go. Throws
    // Poco::Net::MessageException for a text that does not parse.
    std::deque<ServiceContentRecord> takeRecords();

private:
    std::string _text;
    std::size_t _size;
};

} // namespace Zida
