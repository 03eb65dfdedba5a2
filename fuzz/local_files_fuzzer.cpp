// libFuzzer target: files the library reads from the disk, which other
// programs, other machines or damaged media may have written. The first
// input byte picks the reader, the rest is the file: a meta file's XML
// (VornMetaFile::loadData, and loadUrl from a file), the content address a
// meta file names resolved below its folder (root and address on two lines:
// ProtectedMediaHelper::resolveBelow), a bookmark list, a local item's
// sidecar "/metadata/ContentID", the web cache's database "vp_thumbs.db", and
// an audio collection's information XML in its archive (its chapters read
// when the item is prepared). Besides sanitizer reports, a resolved address
// with a dot segment in it is a finding; exceptions of the framework's
// family are the expected answer to damaged files.
#include "FuzzSupport.h"

#include "files/ProtectedMediaHelper.h"
#include "files/VornMetaFile.h"
#include "files/ZipCreator.h"
#include "item/BookmarkList.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "net/WebCache.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

enum Reader { MetaText, MetaFile, ContentAddress, Bookmarks, ContentIdSidecar, WebCacheDatabase, AudioInformation,
              ReaderCount };

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = fuzzFolder() + "/" + name;
    Poco::FileOutputStream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

void readMetaText(const std::string& text)
{
    Zida::VornMetaFile meta;
    meta.loadData(text);
    meta.action();
    meta.requiredVersion();
}

void readMetaFile(const std::string& text)
{
    Zida::VornMetaFile meta;
    meta.loadUrl(writeFile("content.vrxi", text));
    meta.action();
}

void resolveContentAddress(const std::string& text)
{
    const std::string::size_type newline = text.find('\n');
    const std::string root = text.substr(0, newline);
    const std::string location = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    const std::string resolved = Zida::ProtectedMediaHelper::resolveBelow(root, location);
    std::string::size_type start = 0;
    while (!resolved.empty() && start <= resolved.size()) {
        const std::string::size_type end = std::min(resolved.find('/', start), resolved.size());
        const std::string segment = resolved.substr(start, end - start);
        if (segment == "." || segment == "..")
            std::abort();
        start = end + 1;
    }
}

void readBookmarks(const std::string& text)
{
    Zida::BookmarkList bookmarks;
    bookmarks.load(text);
    std::ostringstream out;
    try {
        bookmarks.save(out);
    } catch (const Poco::Exception&) {
        // A title that is no text is refused on saving, not on loading.
    }
}

void readContentId(const std::string& text)
{
    const std::string content = fuzzFolder() + "/local.vornvideo";
    writeFile("local.vornvideo", std::string());
    Poco::FileOutputStream(Zida::ContentItem::metadataFilenameOf(content), std::ios::binary | std::ios::trunc)
        << text;
    fuzzCatalogue().getIdFromFile(content);
}

Zida::ContentManager& cacheOwner()
{
    static Zida::ContentManager* const manager = [] {
        auto* created = new Zida::ContentManager;
        const std::string folder = fuzzFolder() + "/cache";
        Poco::File(folder).createDirectories();
        created->setContentPath(folder);
        return created;
    }();
    return *manager;
}

void readWebCache(const std::string& bytes)
{
    Zida::ContentManager& owner = cacheOwner();
    Poco::FileOutputStream(owner.contentPath() + "/vp_thumbs.db", std::ios::binary | std::ios::trunc) << bytes;
    Zida::WebCache cache(&owner);
    for (const char* url : {"http://127.0.0.1:9/a.png", "https://media.example/b.jpg", ""})
        cache.getCacheEntry(url);
    cache.reset();
}

void readAudioInformation(const std::string& text)
{
    const std::string path = fuzzFolder() + "/audio.vornaudio";
    {
        Poco::FileOutputStream out(path, std::ios::binary | std::ios::trunc);
        Zida::ZipCreator zip(out, true);
        const std::string track(4000, 'a');
        for (const auto& [name, bytes] : {std::make_pair(Zida::ContentItem::FN_AUDIO_INFO, text),
                                          std::make_pair(std::string("01.mp3"), track)}) {
            zip.addEntry(name, bytes.size(), Zida::ZipArchiveFile::COMPRESSION_STORED);
            zip.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        zip.close();
    }
    Zida::ContentItem item(&fuzzCatalogue(), Zida::URI::forFile(path), Zida::ContentItem::AudioCollection, false);
    item.prepare();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (static_cast<Reader>(data[0] % ReaderCount)) {
        case MetaText: readMetaText(text); break;
        case MetaFile: readMetaFile(text); break;
        case ContentAddress: resolveContentAddress(text); break;
        case Bookmarks: readBookmarks(text); break;
        case ContentIdSidecar: readContentId(text); break;
        case WebCacheDatabase: readWebCache(text); break;
        default: readAudioInformation(text); break;
        }
    } catch (const Poco::Exception&) {
    }
    return 0;
}
