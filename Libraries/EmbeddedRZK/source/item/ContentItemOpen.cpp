#include "item/ContentItem.h"

#include "files/Download.h"
#include "files/DownloadStream.h"
#include "files/FileReadStream.h"
#include "files/ZipArchive.h"
#include "item/ContentTypeUnsupportedException.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <memory>

namespace Zida {

namespace {

// Tried in this order below "CONTENT/" after the package's own choice.
const char* const defaultStartFiles[] = {
    "index.htm", "index.html", "Default.htm", "Default.html", "Start.htm",
    "Start.html", "index.pdf", "Start.pdf", "Default.pdf",
};

const std::string contentFolder = "CONTENT/";

} // namespace

std::istream* ContentItem::open(ContentItemDataAccessType access, Poco::Net::NameValueCollection*) const
{
    if (access == AccessRawData) {
        Poco::SharedPtr<Download> current = download;
        if (current) {
            // A failed read of a download throws rather than just ending the
            // stream, so that a reader can tell a broken transfer from the end.
            std::unique_ptr<DownloadStream> stream(new DownloadStream(current));
            stream->exceptions(std::ios::failbit);
            return stream.release();
        }
        return manager->createFileReadStream(localFileName());
    }
    if (access == AccessRemuxedTitle && Type == DVDVideo)
        throw ContentTypeUnsupportedException(
            "DVD-Video titles cannot be remuxed for playback yet: the DVD remuxer is not part of this build",
            ContentId);
    return nullptr;
}

std::string ContentItem::getContentPresentationFileName(std::istream& data, bool noDefault) const
{
    if (Type != Package && Type != VideoArchive)
        return std::string();
    std::vector<std::string> candidates;
    const auto chosen = metadata.find("PresentationFileName");
    if (chosen != metadata.end() && !chosen->second.empty())
        candidates.push_back(chosen->second);
    candidates.insert(candidates.end(), std::begin(defaultStartFiles), std::end(defaultStartFiles));

    ZipArchive archive(data);
    for (const std::string& name : candidates) {
        if (archive.findFile(contentFolder + name))
            return name;
    }
    return noDefault ? std::string() : std::string("index.html");
}

std::string ContentItem::getContentPresentationFileName() const
{
    std::unique_ptr<std::istream> data(open(AccessRawData));
    return getContentPresentationFileName(*data, false);
}

void ContentItem::prepare()
{
    setVisibility(Shown);
    if (download && Type == UndeterminedType) {
        std::unique_ptr<std::istream> data(open(AccessRawData));
        refreshFileInformation(*data);
    }
}

void ContentItem::preparePlayback()
{
    prepare();
}

std::string ContentItem::createPlaybackParams(ContentItemDataAccessType access, PlaybackHTTPServerParams** params)
{
    std::unique_ptr<PlaybackHTTPServerParams> created(new PlaybackHTTPServerParams(this, access));
    created->initFileInformation();
    *params = created.release();
    return (*params)->_playbackURL;
}

std::string ContentItem::createViewerParams(const std::string& viewerName, PlaybackHTTPServerParams** params)
{
    const std::string resource = manager->findResource("viewer_" + viewerName + ".vornpackage");
    if (resource.empty())
        return std::string();
    std::unique_ptr<PlaybackHTTPServerParams> created(new PlaybackHTTPServerParams(this, AccessServed));
    created->_viewerPackage = true;
    created->_sourcePath = resource;
    created->setRequestId("_" + viewerName);
    created->_type = Package;
    created->initPackageFileInformation();
    *params = created.release();
    return (*params)->_playbackURL;
}

std::string ContentItem::createPlaybackServer(PlaybackHTTPServer** server, unsigned short port)
{
    preparePlayback();
    PlaybackHTTPServerParams* params = nullptr;
    createPlaybackParams(AccessServed, &params);
    Poco::SharedPtr<PlaybackHTTPServerParams> shared(params);
    std::unique_ptr<PlaybackHTTPServer> created(new PlaybackHTTPServer("127.0.0.1", port));
    created->addParams(shared);
    created->start();
    *server = created.release();
    return shared->_playbackURL;
}

void ContentItem::finishPlayback()
{
    if (!download)
        return;
    // Playing while loading keeps a partial download only for that playback;
    // a download that completed (or is checking its complete data) is the
    // user's copy and stays.
    const Download::Status status = download->getStatus();
    if (status == Download::STATUS_FINISHED || status == Download::STATUS_VERIFYING)
        return;
    remove(false);
}

} // namespace Zida
