// libFuzzer target: scans the input as an item's archive (the first byte
// picks the item's type before the scan) and shows it as a summary page.
// Exceptions derived from Poco::Exception are the expected answer to
// damaged input; a crash, sanitizer report or runaway allocation is a bug.
#include "item/ContentItem.h"

#include <Poco/Exception.h>

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const Zida::ContentItem::ContentType types[] = {
        Zida::ContentItem::UndeterminedType, Zida::ContentItem::VideoArchive, Zida::ContentItem::AudioCollection,
        Zida::ContentItem::Package,          Zida::ContentItem::EBook,        Zida::ContentItem::SoftwareArchive};
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    Zida::ContentItem item(nullptr);
    item.Type = types[data[0] % (sizeof types / sizeof types[0])];
    item.ContentId = "fuzz";
    std::istringstream in(bytes);
    try {
        item.refreshFileInformation(in);
    } catch (const Poco::Exception&) {
    }
    item.getMetadataInt("WindowWidth");
    item.Summary = bytes;
    item.getSummaryHTML();
    return 0;
}
