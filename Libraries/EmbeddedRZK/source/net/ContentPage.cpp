/*
 * Holds a page as plain text and parses it only on request.
 */
#include "net/ContentPage.h"

#include "net/ContentRecordsHandler.h"
#include "net/SOAPRequest.h"

#include <utility>

namespace Zida {

ContentPage::ContentPage(std::string text, std::size_t size)
    : _text(std::move(text))
    , _size(size)
{
}

std::deque<ServiceContentRecord> ContentPage::takeRecords()
{
    ContentRecordsHandler::Ptr handler = new ContentRecordsHandler;
    SOAPRequest::readReply(_text, handler);
    // Swapping with a temporary frees the buffer, which clear() need not do.
    std::string().swap(_text);
    return std::move(handler->records());
}

} // namespace Zida
