#include "Components/PrintInformation.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

namespace {

// Documents come only from the application's own playback server: the
// print request is made by page script, which must not make the
// application fetch from anywhere else.
const char* const localHost = "127.0.0.1";

} // namespace

PrintInformation PrintInformation::Read(const std::string& json)
{
    Poco::JSON::Parser parser;
    const Poco::JSON::Object::Ptr info = parser.parse(json).extract<Poco::JSON::Object::Ptr>();
    if (!info)
        throw Poco::DataFormatException("Print information is not an object");
    PrintInformation read;
    read.m_restricted = info->optValue<bool>("restricted", false);
    // Compared as unsigned numbers: a negative index is a very large one.
    read.m_startIndex = static_cast<unsigned>(info->optValue<Poco::Int64>("startIndex", 0));
    read.m_endIndex = static_cast<unsigned>(info->optValue<Poco::Int64>("endIndex", 0));
    read.m_documentURL = info->getValue<std::string>("documentURL");
    return read;
}

Poco::URI PrintInformation::LocalDocumentAddress() const
{
    const Poco::URI uri(m_documentURL);
    if (uri.getScheme() != "http" || uri.getHost() != localHost)
        throw Poco::InvalidArgumentException("Not a document of the local server", m_documentURL);
    return uri;
}

std::vector<int> PrintInformation::PagesOf(unsigned pageCount) const
{
    const unsigned first = m_restricted ? m_startIndex : 1;
    const unsigned last = m_restricted ? m_endIndex : pageCount;
    std::vector<int> pages;
    for (unsigned page = first; page >= 1 && page <= last && page <= pageCount; ++page)
        pages.push_back(static_cast<int>(page - 1));
    return pages;
}
