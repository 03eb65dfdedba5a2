/*
 * Determines an item's type by looking for marker entries in its zip archive, then reads metadata
 * and the cover's entry name from the XML inside. refreshFileInformation() drives the scan under
 * scanLock and hands the XML streams to the two parse methods. These fill the fields and the
 * metadata map that the getters further down read. The cover itself is not kept: the scan stores
 * only ThumbFileName, and extractImageData() opens the archive again to fetch the bytes.
 */
#include "item/ContentItem.h"

#include "files/InstallerSearch.h"
#include "files/StrictWindows1252Encoding.h"
#include "files/XMLDoc.h"
#include "files/ZipArchive.h"
#include "files/ZipArchiveFileInputStream.h"
#include "item/SummaryMarkup.h"
#include "manager/ContentManager.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <istream>
#include <map>
#include <memory>

namespace Zida {

namespace {

// Descriptions and covers are small; a larger claim in an archive (a
// deflated entry may expand a thousandfold) is refused before it is read.
const Poco::UInt64 MAX_DESCRIPTION_SIZE = 16 << 20;
const Poco::UInt64 MAX_COVER_SIZE = 64 << 20;

std::string readEntry(const ZipArchive& archive, const ZipArchiveFile& file, Poco::UInt64 limit)
{
    // The check uses the size the archive states for the entry, so an oversized one is refused
    // before anything is unpacked. An entry of exactly the limit still passes.
    if (file.uncompressedSize > limit)
        throw Poco::DataFormatException("Archive entry too large", file.name);
    return file.getContentAsString(archive.stream);
}

std::string readDescription(const ZipArchive& archive, const ZipArchiveFile& file)
{
    return readEntry(archive, file, MAX_DESCRIPTION_SIZE);
}

std::string readStream(std::istream& in)
{
    std::string text;
    char block[65536];
    // The last block is usually short: read() then fails but gcount() is still above zero, so
    // those bytes are kept. For 70000 bytes the rounds deliver 65536, then 4464, then 0, which
    // ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        // Counts the bytes actually delivered rather than a stated size, so text never grows more
        // than one block past the limit.
        if (text.size() > MAX_DESCRIPTION_SIZE)
            throw Poco::DataFormatException("Description too large");
    }
    return text;
}

// An href of the package document, resolved as a path against the package
// document's own entry name; entry names are '/'-separated data.
std::string resolveAgainst(const std::string& documentPath, const std::string& href)
{
    std::vector<std::string> parts;
    std::string path = href;
    // A relative href starts in the package document's folder: "../images/c.jpg" in
    // "OEBPS/content.opf" becomes "OEBPS/../images/c.jpg" and ends as "images/c.jpg". An href with
    // a leading slash ignores that folder and keeps its slash.
    if (href.empty() || href[0] != '/') {
        const std::size_t slash = documentPath.rfind('/');
        path = (slash == std::string::npos ? std::string() : documentPath.substr(0, slash + 1)) + href;
    }
    std::string segment;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." above the root is dropped, so the result never begins with one.
            if (!parts.empty())
                parts.pop_back();
        } else if (!segment.empty() && segment != ".") {
            parts.push_back(segment);
        }
        start = end + 1;
    }
    std::string result = path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i ? "/" : "") + parts[i];
    return result;
}

int yearOf(const std::string& date, int current)
{
    // A missing date keeps the current year, while a date that cannot be read gives 0. "2011" is
    // taken as a plain number; "2011-05-03" is not one and goes through the date parser, which
    // also yields 2011.
    if (date.empty())
        return current;
    int year = 0;
    if (Poco::NumberParser::tryParse(date, year, ','))
        return year;
    Poco::DateTime parsed;
    int zone = 0;
    if (Poco::DateTimeParser::tryParse(date, parsed, zone))
        return parsed.year();
    return 0;
}

Poco::Exception scanFailure(const char* text)
{
    return Poco::Exception(text, 0);
}

} // namespace

void ContentItem::refreshFileInformation()
{
    std::unique_ptr<std::istream> data(open(AccessRawData));
    if (!data)
        throw Poco::FileNotFoundException("item data", ContentId);
    refreshFileInformation(*data);
}

void ContentItem::refreshFileInformation(std::istream& data)
{
    // These two types are final: no archive is opened for them and their fields stay as they are.
    if (Type == PlainMediaFile || Type == Executable)
        return;
    std::lock_guard<std::mutex> scanning(scanLock);

    // The stream may arrive at its end or in a failed state, and seekg() does nothing while the
    // fail bit is set.
    data.clear();
    data.seekg(0);
    char magic[2] = {0, 0};
    data.read(magic, 2);
    if (data.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z') {
        Type = Executable;
        return;
    }
    // A file shorter than two bytes leaves the stream failed after the read above, so the state is
    // reset before the archive reader uses it.
    data.clear();

    const ZipArchive archive(data);
    static const std::map<int, std::string> decisiveEntries = {
        {VideoArchive, "Version.xml"},
        {AudioCollection, FN_AUDIO_INFO},
        {Package, "VornPackage.xml"},
        {EBook, "META-INF/container.xml"}};
    const ZipArchiveFile* decisive = nullptr;
    ContentType candidate = UndeterminedType;
    // A std::map is walked in ascending key order, so when an archive holds several marker entries
    // the lowest ContentType value wins, not the order written above.
    for (const auto& entry : decisiveEntries) {
        decisive = archive.findFile(entry.second);
        if (decisive) {
            candidate = static_cast<ContentType>(entry.first);
            break;
        }
    }

    if (!decisive) {
        Type = SoftwareArchive;
        fileKind = findInstallerEntryName(archive).empty() ? 5 : 3;
    } else {
        // A type that is already known is kept; the marker only decides for an undetermined item.
        // The switch below therefore follows Type, not candidate.
        if (Type == UndeterminedType)
            Type = candidate;
        const XMLDoc doc(readDescription(archive, *decisive), false);
        switch (Type) {
        case VideoArchive:
        case DVDVideo:
        case VRVideo:
            fileKind = 0;
            if (doc.get("/versioninfo/videoformat") != "QT") {
                Type = DVDVideo;
                if (doc.get("/versioninfo/audioformat") != "AAC")
                    LegacyAudio = true;
            }
            break;
        case AudioCollection:
            // A missing version counts as 65535 and is refused like any version from 2 upwards.
            if (doc.getInt("/VornAudio/@version", 65535) >= 2)
                throw scanFailure("Unsupported audio file version");
            fileKind = 1;
            break;
        case Package:
            if (doc.getInt("/VornContent/@version", 65535) >= 2)
                throw scanFailure("Unsupported package file version");
            break;
        case EBook: {
            opfPath = doc.get("/container/rootfiles/rootfile[@media-type='application/oebps-package+xml']/@full-path");
            if (opfPath.empty())
                throw scanFailure("Unsupported epub format");
            ZipArchiveFileInputStream opf(data, archive, opfPath);
            parseEPubMetaData(opf);
            fileKind = 6;
            break;
        }
        default:
            throw scanFailure("Invalid file type in version check");
        }
    }

    // Runs for every archive that gets this far, with or without a marker entry, and after the
    // switch so that parseVornMetaData() can still replace the fileKind set there.
    if (const ZipArchiveFile* info = archive.findFile("INFO/content.xml")) {
        ZipArchiveFileInputStream contentXml(data, *info);
        parseVornMetaData(contentXml);
    }
}

void ContentItem::parseEPubMetaData(std::istream& opf)
{
    if (MetaDataValid)
        return;
    const XMLDoc doc(readStream(opf), false);
    // Only items with ProjectId 0 take title, creator and year from the file. An empty title keeps
    // the old one, but a missing creator clears Director.
    if (ProjectId == 0) {
        const std::string title = doc.get("/package/metadata/dc:title");
        if (!title.empty())
            Title = title;
        Director = doc.get("/package/metadata/dc:creator");
        Year = yearOf(doc.get("/package/metadata/dc:date"), Year);
    }
    // The cover id is text of the package document: it is compared with the
    // manifest's ids, never pasted into a query.
    const std::string coverId = doc.get("/package/metadata/meta[@name='cover']/@content");
    if (!coverId.empty()) {
        pugi::xpath_node_set items = doc.selectNodes("/package/manifest/item");
        // XPath results come in no guaranteed order; sorting restores document order, so the first
        // of several items with the same id wins.
        items.sort();
        for (const pugi::xpath_node& item : items) {
            if (coverId == item.node().attribute("id").value()) {
                ThumbFileName = resolveAgainst(opfPath, item.node().attribute("href").value());
                break;
            }
        }
    }
    DBupdateMetaData();
}

void ContentItem::parseVornMetaData(std::istream& contentXml)
{
    const XMLDoc doc(readStream(contentXml), false);
    if (!MetaDataValid) {
        if (ProjectId == 0) {
            // Text not declared as UTF-8 is converted from Windows-1252; the comparison ignores
            // case, so "UTF-8" and "utf-8" both count.
            const bool utf8 = Poco::toLower(doc.get("/Movie/Info/TextEncoding")) == "utf-8";
            auto text = [&](const char* path) {
                const std::string value = doc.get(path);
                return utf8 ? value : windows1252ToUTF8(value);
            };
            const std::string title = text("/Movie/Titles/Original");
            if (!title.empty())
                Title = title;
            Year = doc.getInt("/Movie/Year", 0);
            Director = text("/Movie/Director");
        }
        const std::string picture = doc.get("/Movie/Picture");
        if (!picture.empty())
            ThumbFileName = "INFO/" + picture;
        DBupdateMetaData();
    }
    // Done even when MetaDataValid is set, as is the loop below, because fileKind and the metadata
    // map are refilled on each scan.
    if (doc.getInt("/Movie/CustomData/data[@identifier='IsMusic']", 0) == 1)
        fileKind = 2;
    pugi::xpath_node_set entries = doc.selectNodes("/Movie/CustomData/data");
    // In document order the last non-empty value of a repeated identifier wins. The map is not
    // cleared first, so keys from an earlier scan remain unless overwritten.
    entries.sort();
    for (const pugi::xpath_node& entry : entries) {
        const std::string key = entry.node().attribute("identifier").value();
        const std::string value = entry.node().text().get();
        if (!key.empty() && !value.empty())
            metadata[key] = value;
    }
}

std::string ContentItem::getImageURL(ImageType size) const
{
    std::string address = ThumbURL;
    // Without a remote address, an item with ProjectId 0 gets an internal one built from its
    // ContentId, provided a cover name and an id are known; otherwise the result is empty.
    if (ProjectId == 0 && address.empty())
        return !ThumbFileName.load().empty() && !ContentId.empty() ? "cmip://item/" + ContentId : std::string();

    // With an image size of 200, ImageSmall asks for 100 pixels, ImageNormal for 200 and
    // ImageLarge for 800.
    int pixels = manager->imageSize();
    if (size == ImageSmall)
        pixels /= 2;
    else if (size == ImageLarge)
        pixels *= 4;
    const std::string sizeText = Poco::NumberFormatter::format(pixels);
    Poco::replaceInPlace(address, std::string("$Width"), sizeText);
    Poco::replaceInPlace(address, std::string("$Height"), sizeText);
    if (size == ImageNormal || pixels <= 0)
        return address;

    Poco::URI uri(address);
    Poco::URI::QueryParameters query = uri.getQueryParameters();
    bool hasX = false, hasY = false;
    for (const auto& parameter : query) {
        hasX = hasX || parameter.first == "SizeX";
        hasY = hasY || parameter.first == "SizeY";
    }
    // Both parameters must be present before either is changed; otherwise the address goes back
    // without being rebuilt by Poco::URI.
    if (!hasX || !hasY)
        return address;
    for (auto& parameter : query) {
        if (parameter.first == "SizeX" || parameter.first == "SizeY")
            parameter.second = sizeText;
    }
    uri.setQueryParameters(query);
    return uri.toString();
}

std::vector<unsigned char> ContentItem::extractImageData(ImageType) const
{
    // One copy of the name serves both the empty check and the lookup, so a scan that changes the
    // field in between cannot split them. The requested size is ignored: the stored image is
    // returned as it is.
    const std::string coverName = ThumbFileName;
    if (StorageStatus == CloudOnly || coverName.empty())
        return {};
    std::unique_ptr<std::istream> data(open(AccessRawData));
    if (!data)
        return {};
    // The archive reads through this stream, so data must be declared first and outlive it.
    const ZipArchive archive(*data);
    const ZipArchiveFile* cover = archive.findFile(coverName);
    if (!cover)
        return {};
    const std::string bytes = readEntry(archive, *cover, MAX_COVER_SIZE);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::string ContentItem::getSummaryHTML() const
{
    // An empty summary gives an empty string rather than an empty page. Otherwise the text passes
    // through keepAllowedSummaryMarkup() before it is placed in the fixed page frame.
    const std::string summary = Summary;
    if (summary.empty())
        return std::string();
    return "<!DOCTYPE html>\n<html>\n<meta name='viewport' content='width=device-width, shrink-to-fit=YES' "
           "initial-scale='1.0' maximum-scale='1.0' minimum-scale='1.0' user-scalable='no'>\n"
           "<head><style>body {  font-family: Sans-Serif; font-size: small; text-align: justify; }</style></head>\n"
           "<body>\n"
        + keepAllowedSummaryMarkup(summary) + "\n</body></html>";
}

std::string ContentItem::getMetadataStr(const std::string& key) const
{
    const auto found = metadata.find(key);
    return found == metadata.end() ? std::string() : found->second;
}

int ContentItem::getMetadataInt(const std::string& key) const
{
    int value = 0;
    // A missing key yields an empty string, which does not parse, so it gives -1 just like
    // non-numeric text. A stored "-1" cannot be told apart from either.
    if (!Poco::NumberParser::tryParse(getMetadataStr(key), value, ','))
        return -1;
    return value;
}

} // namespace Zida
