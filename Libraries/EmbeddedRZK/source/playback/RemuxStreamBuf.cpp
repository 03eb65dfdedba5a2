/*
 * Serves the bytes of a remuxed title on demand, so that the virtual MP4 can be read like a file.
 * One constructor opens a package stream and converts a title with a remuxer of its own; the other
 * reads from a remuxer already set up. Reads take the current offset, try the head cache and then
 * ask the remuxer, under the mutex if one is set. The title's properties come from the same
 * remuxer.
 */
#include "playback/RemuxStreamBuf.h"

#include "dvd/VornToMP4.h"
#include "item/ContentItem.h"
#include "playback/RemuxStreamCache.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/Mutex.h>
#include <Poco/Net/NameValueCollection.h>

#include <climits>
#include <istream>
#include <string>

namespace Zida {

namespace {

constexpr std::streamsize remuxBufferSize = 32768;
// The largest 32-bit offset, 4 GB less one byte.
constexpr std::int64_t lastFileOffset = 0xFFFFFFFFll;

Poco::Logger& logger()
{
    return Poco::Logger::get("RemuxStream");
}

} // namespace

RemuxStreamBuf::RemuxStreamBuf(std::istream* source, bool ownsSource, int title, int audio, int subpicture)
    : DataSourceStreamBuf(remuxBufferSize), _source(source), _sourceOwned(ownsSource), _remuxerOwned(true)
{
    try {
        _remuxer = new CVornToMP4();
        if (!source) {
            logger().warning("No DVD package stream to remux");
            return;
        }
        // From here on a failed read or seek in the source throws instead of passing unnoticed;
        // during construction the handler below cleans up and passes it on.
        source->exceptions(std::ios::badbit | std::ios::failbit);
        if (!_remuxer->OpenVornFile(source)) {
            logger().warning("The DVD package does not open");
            return;
        }
        // A title that is not there gives an empty file rather than whatever
        // the remuxer held before (the menus of the video manager).
        if (!_remuxer->ConvertTitle(title, 0) || !_remuxer->SetParameter(audio, subpicture, 0))
            logger().warning(Poco::format("Title %d cannot be remuxed: %s", title,
                                          std::string(_remuxer->GetLastError())));
    } catch (...) {
        // The caller handed the source over: it goes with the failed buffer.
        delete _remuxer;
        // A constructor that throws gets no destructor call, so what the buffer owns is freed
        // here.
        if (_sourceOwned)
            delete _source;
        throw;
    }
}

RemuxStreamBuf::RemuxStreamBuf(CVornToMP4* remuxer) : DataSourceStreamBuf(remuxBufferSize), _remuxer(remuxer) {}

RemuxStreamBuf::~RemuxStreamBuf()
{
    // The remuxer was opened on the source, so it goes first.
    if (_remuxerOwned)
        delete _remuxer;
    if (_sourceOwned)
        delete _source;
}

std::int64_t RemuxStreamBuf::getDataSourceSize()
{
    // Read as unsigned, a length from 2 GB up to 4 GB does not turn negative.
    return _remuxer ? static_cast<std::uint32_t>(_remuxer->GetFileLen()) : 0;
}

int RemuxStreamBuf::readFromDataSource(char* buffer, std::streamsize length)
{
    // Offsets of the virtual file are 32-bit: nothing lies beyond them, and
    // a wrapped offset would hand out bytes from the start.
    if (!_remuxer || length <= 0 || offset < 0 || offset > lastFileOffset)
        return 0;
    const std::uint32_t at = static_cast<std::uint32_t>(offset);
    // The remuxer counts in int, so a longer request is cut to INT_MAX and the caller gets fewer
    // bytes than it asked for.
    const int count = length < INT_MAX ? static_cast<int>(length) : INT_MAX;
    // A cache hit fills the whole request and returns before the mutex, so it does not wait for a
    // thread working on the remuxer.
    if (headCache && headCache->read(buffer, at, count))
        return count;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
    if (!mutex)
        return _remuxer->Read(bytes, at, count);
    Poco::Mutex::ScopedLock lock(*mutex);
    return _remuxer->Read(bytes, at, count);
}

void RemuxStreamBuf::getVideoProperties(Poco::Net::NameValueCollection& properties) const
{
    if (!_remuxer)
        return;
    if (_remuxer->Is169())
        properties.add(ContentItem::DP_VIDEO_IS_WIDESCREEN, "1");
    properties.add("VideoTitleCount", std::to_string(_remuxer->GetTitleCount()));
    // Unlike add, set replaces a title number already in the collection.
    properties.set(ContentItem::DP_TITLE, std::to_string(_remuxer->GetCurrentTitle()));
    const int streams = _remuxer->GetNumberOfAudioStreams();
    properties.add("AudioStreamCount", std::to_string(streams));
    for (int i = 0; i < streams; ++i) {
        int language = 0;
        int format = 0;
        std::string letters;
        if (_remuxer->GetAudioInformation(i, &language, &format) && language > 0) {
            // The code packs two letters, the first in the low byte: 0x6E65 gives 0x65 'e', then
            // 0x6E 'n', so "en". Zero bytes are skipped.
            for (int shift = 0; shift < 16; shift += 8)
                if ((language >> shift) & 0xFF)
                    letters += static_cast<char>((language >> shift) & 0xFF);
        }
        // Added even when the language is unknown, with an empty value, so every index below
        // AudioStreamCount has an entry.
        properties.add(Poco::format("Audio%dLang", i), letters);
    }
}

} // namespace Zida
