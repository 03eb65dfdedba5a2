/*
 * Opens an item's content and prepares it for use: raw data as a stream, a DVD title remuxed,
 * audio chapters read from the archive, and the parameters or local server through which a player
 * or viewer fetches the content. Raw access picks the attached download before the local file, so
 * an item can be read while it loads. preparePlayback belongs before the content is served, and
 * finishPlayback after it, when a partial download is given up.
 */
#include "item/ContentItem.h"

#include "files/ContentExportHelper.h"
#include "files/Download.h"
#include "files/DownloadStream.h"
#include "files/FileReadStream.h"
#include "files/StrictWindows1252Encoding.h"
#include "files/XMLDoc.h"
#include "files/XMLEnum.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFile.h"
#include "item/ContentChapter.h"
#include "manager/ContentManager.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"
#include "playback/RemuxStream.h"

#include <Poco/Exception.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Zida {

namespace {

// Tried in this order below "CONTENT/" after the package's own choice.
const char* const defaultStartFiles[] = {
    "index.htm", "index.html", "Default.htm", "Default.html", "Start.htm",
    "Start.html", "index.pdf", "Start.pdf", "Default.pdf",
};

const std::string contentFolder = "CONTENT/";

// The audio description is small; a larger claim (a deflated entry may
// expand a thousandfold) is refused before it is read.
const Poco::UInt64 maxAudioInfoSize = 16 << 20;

// A chapter without a length of its own runs from its offset to the end of
// its entry (all of it for offset 0); an offset outside the entry leaves
// nothing.
Poco::Int64 restOfEntry(const ZipArchiveFile& entry, Poco::Int64 offset)
{
    // The cap keeps the unsigned archive size within the signed result. An entry of 1000 bytes
    // gives 600 for offset 400 and 0 for offset 1000.
    const Poco::UInt64 size = std::min<Poco::UInt64>(entry.uncompressedSize, std::numeric_limits<Poco::Int64>::max());
    if (offset < 0 || Poco::UInt64(offset) >= size)
        return 0;
    return static_cast<Poco::Int64>(size - Poco::UInt64(offset));
}

// A stream number of a remux request ("," may group thousands); an absent
// or empty value keeps the number given.
void readStreamNumber(const Poco::Net::NameValueCollection& parameters, const std::string& name, int& number)
{
    // Text that is no number makes parse throw a SyntaxException, which open passes on to its
    // caller.
    const std::string value = parameters.get(name, "");
    if (!value.empty())
        number = Poco::NumberParser::parse(value, ',');
}

} // namespace

// The caller owns the stream. Null comes back for served access and for a remux of anything but a
// DVD-Video item.
std::istream* ContentItem::open(ContentItemDataAccessType access, Poco::Net::NameValueCollection* parameters) const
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
    if (access == AccessRemuxedTitle && Type == DVDVideo) {
        int title = -1;
        int audio = 0;
        int subpicture = 0;
        if (parameters) {
            readStreamNumber(*parameters, DP_TITLE, title);
            readStreamNumber(*parameters, DP_AUDIOSTREAM, audio);
            readStreamNumber(*parameters, DP_SUBPICTURE, subpicture);
        }
        std::unique_ptr<RemuxStream> stream(new RemuxStream(open(AccessRawData), true, title, audio, subpicture));
        if (parameters)
            stream->rdbuf()->getVideoProperties(*parameters);
        return stream.release();
    }
    return nullptr;
}

// Takes the first candidate found under the content folder, the package's own choice before the
// usual start files, and returns it without that folder. If none is there, noDefault gives an
// empty string; otherwise "index.html" is returned although the archive lacks it.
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
    // Comes before the audio check because refreshFileInformation may settle the type, and an item
    // found to be audio needs its chapters as well.
    if (download && Type == UndeterminedType) {
        std::unique_ptr<std::istream> data(open(AccessRawData));
        refreshFileInformation(*data);
    }
    if (Type == AudioCollection)
        prepareAudioChapters();
}

ContentExportHelper* ContentItem::prepareExport()
{
    prepare();
    return ContentExportHelper::createFor(*this);
}

void ContentItem::prepareAudioChapters()
{
    std::unique_ptr<std::istream> data(open(AccessRawData));
    if (!data)
        throw Poco::FileNotFoundException("item data", ContentId);
    const ZipArchive archive(*data);
    const ZipArchiveFile* info = archive.findFile(FN_AUDIO_INFO);
    if (!info)
        throw Poco::FileNotFoundException("File not found", FN_AUDIO_INFO);
    if (info->uncompressedSize > maxAudioInfoSize)
        throw Poco::DataFormatException("Archive entry too large", FN_AUDIO_INFO);
    const XMLDoc doc(info->getContentAsString(*data), false);

    // Cleared after the description was found, sized and read, so a failure up to here leaves the
    // earlier chapters in place.
    chapters.clear();
    // Titles count as Windows-1252 unless the description names UTF-8, in capital or small
    // letters.
    const bool utf8 = Poco::toLower(doc.get("/VornAudio/Info/ChapterTitleEncoding")) == "utf-8";
    for (XMLEnum chapter(doc, "/VornAudio/Chapters/Chapter"); !chapter.done(); chapter.next()) {
        const std::string source = chapter.get("Source");
        // Chapters whose source is not in the archive are skipped, so an index into chapters need
        // not match the position in the description.
        const ZipArchiveFile* entry = source.empty() ? nullptr : archive.findFile(source);
        if (!entry)
            continue;
        const Poco::Int64 offset = chapter.getInt("SourceOffset", 0);
        Poco::Int64 length = chapter.getInt("SourceLength", 0);
        if (length == 0)
            length = restOfEntry(*entry, offset);
        const std::string title = chapter.get("Title");
        chapters.append(std::make_unique<ContentChapter>(this, utf8 ? title : windows1252ToUTF8(title),
                                                         chapter.getInt("PlayLength", -1), offset, length, source));
    }
}

// Looks up the page of a served address in documentList and chapters. An index stays -1 without a
// match, and both do for an address that does not parse, is not http or has no folder.
void ContentItem::getBookPosition(const std::string& url, int& documentIndex, int& chapterIndex) const
{
    documentIndex = -1;
    chapterIndex = -1;
    std::string relative;
    try {
        const Poco::URI parsed(url);
        if (parsed.getScheme() != "http" || parsed.getPath().empty())
            return;
        // The path "/id/text/ch1.html" becomes "id/text/ch1.html" here and, without its first
        // folder, "text/ch1.html", the form compared below.
        Poco::Path path(parsed.getPath().substr(1), Poco::Path::PATH_UNIX);
        if (path.depth() < 1)
            return;
        // The first folder is the served item's request id.
        path.popFrontDirectory();
        relative = path.toString(Poco::Path::PATH_UNIX);
    } catch (const Poco::SyntaxException&) {
        return;
    }
    const auto document = std::find(documentList.begin(), documentList.end(), relative);
    if (document != documentList.end())
        documentIndex = static_cast<int>(document - documentList.begin());
    // Just the path part of an entry name counts: "ch1.html#s2" matches the page "ch1.html". When
    // several chapters lie on one page, the first wins.
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        try {
            if (Poco::URI(chapters[i]->entryName).getPath() == relative) {
                chapterIndex = static_cast<int>(i);
                return;
            }
        } catch (const Poco::SyntaxException&) {
            // An entry name that is no URI cannot name the page.
        }
    }
}

void ContentItem::preparePlayback()
{
    prepare();
}

std::string ContentItem::createPlaybackParams(ContentItemDataAccessType access, PlaybackHTTPServerParams** params)
{
    // Held here until initFileInformation has succeeded, so an exception frees the object and
    // leaves *params untouched. On return the caller owns it.
    std::unique_ptr<PlaybackHTTPServerParams> created(new PlaybackHTTPServerParams(this, access));
    created->initFileInformation();
    *params = created.release();
    return (*params)->_playbackURL;
}

// Serves a viewer package from the manager's resources in place of the item's own file, under a
// request id made from the viewer's name. Without such a resource the result is empty and *params
// is left as it was.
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
    // Has to come first: it can settle the item's type and fill its chapters before the parameters
    // are made from the item.
    preparePlayback();
    PlaybackHTTPServerParams* params = nullptr;
    createPlaybackParams(AccessServed, &params);
    Poco::SharedPtr<PlaybackHTTPServerParams> shared(params);
    std::unique_ptr<PlaybackHTTPServer> created(new PlaybackHTTPServer("127.0.0.1", port));
    created->addParams(shared);
    // *server is set after the start has succeeded, so a failed start leaves nothing for the
    // caller to free; on success the caller owns the server.
    created->start();
    *server = created.release();
    return shared->_playbackURL;
}

void ContentItem::finishPlayback()
{
    Poco::SharedPtr<Download> current = download;
    if (!current)
        return;
    // Playing while loading keeps a partial download only for that playback;
    // a download that completed (or is checking its complete data) is the
    // user's copy and stays.
    const Download::Status status = current->getStatus();
    // A download in any other status, paused or failed included, is given up below.
    if (status == Download::STATUS_FINISHED || status == Download::STATUS_VERIFYING)
        return;
    remove(false);
}

} // namespace Zida
