/*
 * Works out the URLs of one served item and where its bytes are found. The constructor picks a
 * request id and builds the URLs from it; after the creator has set the fields,
 * initFileInformation opens the data and fills in either the archive directory or the size and
 * data offset, depending on the item's type. Registering with a server then moves the URLs to its
 * port through setPort.
 */
#include "playback/PlaybackHTTPServerParams.h"

#include "files/FileReadStream.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "manager/Preferences.h"
#include "net/URI.h"

#include <Poco/Exception.h>
#include <Poco/UUIDGenerator.h>

namespace Zida {

namespace {

const std::string videoEntryName = "AV_TS.DAT";
const std::string preferencesFileName = "__preferences.json";

std::string suffixFor(const ContentItem& item, ContentItemDataAccessType access, bool viewerPackage)
{
    switch (item.Type) {
    case ContentItem::AudioCollection:
        return "/play.mp3";
    case ContentItem::Package:
        return "/";
    case ContentItem::DVDVideo:
        return access == AccessRemuxedTitle ? "/play.mov" : "/play.vorndvd";
    case ContentItem::EBook:
        return viewerPackage ? "/" : "/__extracted.epub";
    default:
        return "/play.mov";
    }
}

} // namespace

PlaybackHTTPServerParams::PlaybackHTTPServerParams(ContentItem* item, ContentItemDataAccessType access)
    : _item(item)
    , _type(item->Type)
    , _accessType(access)
{
    // The viewer flag is still false here, so an EBook starts with "/__extracted.epub"; setting
    // the flag later changes the URL only when setRequestId runs again.
    setRequestId(Poco::UUIDGenerator::defaultGenerator().createRandom().toString());
}

PlaybackHTTPServerParams::~PlaybackHTTPServerParams() = default;

// Rebuilds the playback URL from the type's suffix, which drops a start page found earlier, so
// call it before initFileInformation.
void PlaybackHTTPServerParams::setRequestId(const std::string& id)
{
    _requestId = id;
    _baseURL = baseURL();
    _playbackURL = _baseURL + suffixFor(*_item, _accessType, _viewerPackage);
}

void PlaybackHTTPServerParams::setPort(unsigned short port)
{
    if (port == _port)
        return;
    // The playback URL keeps what follows the base (a package's start page).
    const std::string suffix = _playbackURL.substr(_baseURL.size());
    _port = port;
    _baseURL = baseURL();
    _playbackURL = _baseURL + suffix;
}

std::string PlaybackHTTPServerParams::baseURL() const
{
    URI base;
    base.setScheme("http");
    base.setHost("127.0.0.1");
    base.setPort(_port);
    base.setPath("/" + _requestId);
    return base.toString();
}

std::string PlaybackHTTPServerParams::basePath() const
{
    return "/" + _requestId;
}

std::istream* PlaybackHTTPServerParams::open(Poco::Net::NameValueCollection* query) const
{
    if (!_sourcePath.empty())
        return new FileReadStream(_sourcePath, std::ios::in | std::ios::binary);
    if (_sharedStream)
        return _sharedStream;
    // Any access type other than the remuxed title is read as raw data.
    return _item->open(_accessType == AccessRemuxedTitle ? AccessRemuxedTitle : AccessRawData, query);
}

void PlaybackHTTPServerParams::release(std::istream* stream) const
{
    // Comparing pointers is enough: a stream opened from the source path is deleted even when a
    // shared stream is also set.
    if (stream != _sharedStream)
        delete stream;
}

void PlaybackHTTPServerParams::readArchive()
{
    const Opened data(*this, nullptr);
    _archive.reset(new ZipArchive(*data));
}

void PlaybackHTTPServerParams::initFileInformation()
{
    switch (_item->Type) {
    case ContentItem::VideoArchive:
    case ContentItem::VRVideo:
        initVideoFileInformation();
        break;
    case ContentItem::AudioCollection:
        readArchive();
        break;
    case ContentItem::Package:
        initPackageFileInformation();
        break;
    case ContentItem::DVDVideo:
        initVornDVDFileInformation();
        break;
    case ContentItem::EBook:
        // An EBook with a source path is served like a package, with a start page in its URL;
        // without one, only its archive directory is read.
        if (_sourcePath.empty())
            initEPubFileInformation();
        else
            initPackageFileInformation();
        break;
    default:
        break;
    }
}

void PlaybackHTTPServerParams::initVideoFileInformation()
{
    const Opened data(*this, nullptr);
    const ZipArchive archive(*data);
    const ZipArchiveFile* entry = archive.findFile(videoEntryName);
    if (!entry)
        throw Poco::Exception("Missing video data in container file");
    entry->prepareStream(*data, false);
    _size = static_cast<Poco::Int64>(entry->uncompressedSize);
    // The offset is the position at which prepareStream left the stream, so nothing may move the
    // stream between the two calls.
    _dataOffset = static_cast<Poco::Int64>((*data).tellg());
}

void PlaybackHTTPServerParams::initPackageFileInformation()
{
    const Opened data(*this, nullptr);
    const std::string startPage = _item->getContentPresentationFileName(*data, true);
    _archive.reset(new ZipArchive(*data));
    // Built on the current base, so a later setPort keeps the start page.
    _playbackURL = _baseURL + "/" + startPage;
}

void PlaybackHTTPServerParams::initVornDVDFileInformation()
{
    _dataOffset = 0;
    // A size the creator has already set is kept, and none is worked out for a remuxed title;
    // otherwise the position at the end of the data is the size.
    if (_accessType == AccessRemuxedTitle || _size != 0)
        return;
    const Opened data(*this, nullptr);
    (*data).seekg(0, std::ios::end);
    _size = static_cast<Poco::Int64>((*data).tellg());
}

void PlaybackHTTPServerParams::initEPubFileInformation()
{
    readArchive();
}

std::string PlaybackHTTPServerParams::getMemoryFile(const std::string& name,
                                                    const Poco::Net::NameValueCollection&) const
{
    if (name == preferencesFileName)
        return _item->manager->preferences()->toJSON();
    return std::string();
}

} // namespace Zida
