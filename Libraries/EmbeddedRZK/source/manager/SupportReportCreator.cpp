/*
 * Writes a support report as a zip with the manager's state and items, connection tests and files
 * of the caller's choice. Each add method ends in a stream of known size, which addEntry deflates
 * through the zip writer into a temporary file. close() has to come last: it completes the zip and
 * renames the file to the target, and without it the destructor discards the report. The addresses
 * for the connection tests are shared by all reports and guarded by a mutex.
 */
#include "manager/SupportReportCreator.h"

#include "files/FileUtilities.h"
#include "files/ZipArchive.h"
#include "files/ZipCreator.h"
#include "item/ContentItem.h"
#include "item/ContentItemList.h"
#include "manager/ContentManager.h"
#include "manager/Translations.h"
#include "net/ContentHelperSOAP.h"
#include "net/NetworkSettings.h"
#include "net/WebRequestPoco.h"

#include "Platform/PrivateFiles.h"

#include <Poco/Checksum.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Mutex.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Path.h>
#include <Poco/Stopwatch.h>

#include <sstream>
#include <vector>

namespace Zida {

namespace {

const std::size_t COPY_BLOCK_SIZE = 8192;
const std::size_t DIAGNOSTIC_READ_BLOCK_SIZE = 131072;
const int MAX_CONTENT_CHECKS = 4;
const char* const CRLF = "\r\n";

// Guards configuredURLs. Readers take a copy under it, so it is not held during the slow
// connection tests.
Poco::FastMutex diagnosticURLsLock;
SupportReportCreator::DiagnosticURLs configuredURLs{
    "https://storage.vorn-media.example/vornproductimages/ProductImages/Sample_package.jpg",
    "https://delivery.vorn-media.example/ProductImages/Sample_package.jpg?CT=image%2Fjpeg&UID=0&GCID=0&PID=0"
    "&PCFID=0&MUD=0&Expires=4102444800&Signature=U2FtcGxl&Key-Pair-Id=SAMPLEKEYPAIR&filename=Sample_package.jpg",
    "https://www.example.com/"};

// Why a write into the folder failed. The stream keeps no error number, but
// the commonest cause, a full disk, can be seen afterwards.
std::string whyNotWritten(const std::string& folder)
{
    if (getAvailableStorageSize(folder.c_str()) == 0)
        return Translations::get("the disk is full");
    return Translations::get("the file could not be written");
}

std::string isoTime(const Poco::Timestamp& time)
{
    return Poco::DateTimeFormatter::format(time, Poco::DateTimeFormat::ISO8601_FORMAT);
}

std::string folderOf(const std::string& path)
{
    // A bare "report.zip" has no folder part and gives an empty text here; "." then stands for the
    // current folder.
    const std::string folder = Poco::Path(path).parent().toString();
    return folder.empty() ? std::string(".") : folder;
}

// The report holds logs and system details: its file is the owner's alone
// from the start.
std::string privateFile(const std::string& path)
{
    // Runs before the stream opens the path, so that the file has its restricted access before the
    // first byte of the report is in it.
    Platform::createPrivateFile(path);
    return path;
}

// An HTTP date header in ISO 8601 form; as sent when it is no date.
std::string headerDate(const std::string& value)
{
    Poco::DateTime date;
    int zone = 0;
    if (!Poco::DateTimeParser::tryParse(value, date, zone))
        return value;
    // The parsed time is still local to its zone, with the offset in seconds beside it: 14:00 with
    // an offset of 3600 becomes 13:00 UTC.
    date.makeUTC(zone);
    return isoTime(date.timestamp());
}

// Writes its lines as it goes and lets exceptions through to addNetworkDiagnosticForURL, so a test
// that fails halfway keeps the lines it already has.
void testConnection(std::ostream& out, const std::string& url, const std::string& type)
{
    out << "  Connection type: " << type << "\n";
    // Each scheme is tried on the port the URL names, or on its own
    // well-known port when the URL names none.
    URI target(url);
    const unsigned short namedPort = target.getSpecifiedPort();
    target.setScheme(type);
    if (namedPort != 0)
        target.setPort(namedPort);
    WebRequestPoco request(target, nullptr, nullptr);
    request.acceptAnyStatus = true;
    Poco::Net::HTTPResponse response;
    std::istream& body = request.receive(response);

    out << "    Status: " << static_cast<int>(response.getStatus()) << " " << response.getReason() << " ("
        << response.getVersion() << ", " << request.getPeerAddressString();
    if (response.has("server"))
        out << ", " << response.get("server");
    if (response.has("date"))
        out << ", " << headerDate(response.get("date"));
    out << ")\n";
    out << "    URL: " << request.uri.toString() << "\n";

    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    std::vector<char> block(DIAGNOSTIC_READ_BLOCK_SIZE);
    // The last read usually comes up short and sets the fail state, yet its bytes count: a body of
    // 200000 bytes arrives as 131072 and then 68928. gcount tells how many of the block are valid.
    while (body) {
        body.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (body.gcount() > 0)
            crc.update(block.data(), static_cast<unsigned>(body.gcount()));
    }
    out << "    CRC: " << Poco::format("%.8x", crc.checksum()) << "\n";
}

std::string networkTypeText(NetworkSettings::NetworkType type)
{
    switch (type) {
    case NetworkSettings::Online:
        return "Online (WiFi, Ethernet)";
    case NetworkSettings::Mobile:
        return "Online (Mobile)";
    case NetworkSettings::Offline:
        return "Offline";
    }
    return std::string();
}

std::string cloudStatusText(ContentManager::CloudStatus status)
{
    switch (status) {
    case ContentManager::CloudUnavailable:
        return "Unavailable";
    case ContentManager::CloudSignInRenewal:
        return "ReAuth";
    case ContentManager::CloudOffline:
        return "Offline";
    case ContentManager::CloudAvailable:
        return "Available";
    }
    return "Unknown";
}

// A requested cancellation gives an empty text, so the report then shows the label with nothing
// after it.
std::string queueStatusText(const ContentManager& manager)
{
    switch (manager.queueStatus()) {
    case ContentManager::QueueIdle:
        return "Idle";
    case ContentManager::QueueDownloading:
        return "Active";
    case ContentManager::QueuePausedByUser:
        return "Suspended";
    case ContentManager::QueuePausedByNetwork:
        return "Network suspended";
    case ContentManager::QueueError:
        return "Failed (" + manager.queueStatusDetailText() + ")";
    case ContentManager::QueueFinished:
        return "Finished";
    case ContentManager::QueueCancelRequested:
        break;
    }
    return std::string();
}

std::string visibilityText(enum ContentItem::Visibility visibility)
{
    switch (visibility) {
    case ContentItem::Shown:
        return "Default";
    case ContentItem::Hidden:
        return "Hidden (by user)";
    case ContentItem::Expired:
        return "Expired";
    }
    return std::string();
}

// Signed download addresses carry their access grant in the query; the
// report names only where the download comes from.
std::string withoutQuery(const URI& uri)
{
    URI shown(uri);
    shown.setQuery(std::string());
    shown.setFragment(std::string());
    return shown.toString();
}

// Verifies a local archive until four have passed.
class ContentChecks {
public:
    // Failures do not count toward the limit: after good, damaged, good, good, good the sixth
    // archive is skipped. The result is a text in either case, so a damaged archive shows up in
    // its item's line and the list goes on.
    std::string check(const ContentItem& item)
    {
        if (passed >= MAX_CONTENT_CHECKS)
            return "CRC Skipped";
        try {
            const std::unique_ptr<std::istream> data(item.open(AccessRawData));
            if (!data)
                throw Poco::NotFoundException("The content cannot be opened");
            SupportReportCreator::checkLocalContentData(*data);
        } catch (const Poco::Exception& error) {
            return error.displayText();
        }
        ++passed;
        return "CRC Checked";
    }

private:
    int passed = 0;
};

std::string storageText(const ContentItem& item, ContentChecks& checks)
{
    std::string text;
    switch (item.StorageStatus) {
    case ContentItem::StoredLocally:
    case ContentItem::RemovableMedia:
        text = "Local (" + checks.check(item) + ", " + item.localFileName() + ")";
        break;
    case ContentItem::Downloading: {
        // The copied shared pointer keeps the download alive through the calls below, even if the
        // item lets go of its own meanwhile.
        const Poco::SharedPtr<Download> download = item.download;
        if (!download) {
            text = "Download";
            break;
        }
        // Poco::format compares each argument's type with its specifier and writes [ERRFMT] on a
        // mismatch; %Lu takes a Poco::UInt64, hence the casts.
        text = Poco::format("Download (%d%%, %Lu, %Lu, %d KB/s, %s)", download->progress(),
            static_cast<Poco::UInt64>(download->getLoadedSize()), static_cast<Poco::UInt64>(download->getTotalSize()),
            download->getSpeed(), withoutQuery(download->getURI()));
        break;
    }
    case ContentItem::CloudOnly:
        text = "Cloud";
        break;
    case ContentItem::ApplicationStorage:
        text = "App Storage (OS Download)";
        break;
    default:
        text = "Unknown";
        break;
    }
    if (!item.isCloudAvailable())
        text += " (Not cloud available)";
    return text;
}

} // namespace

// The members are initialised in the order of their declaration, which this relies on: the
// temporary path comes first, then the private file and the stream on it, then the zip writer on
// the stream. The temporary file lies in the target's folder, and so on the same file system,
// which lets close() rename it instead of copying.
SupportReportCreator::SupportReportCreator(const std::string& targetPath)
    : _targetPath(targetPath)
    , _temporaryFile(folderOf(targetPath))
    , _stream(privateFile(_temporaryFile.path()), std::ios::out | std::ios::trunc | std::ios::binary)
    , _zip(std::make_unique<ZipCreator>(_stream, true))
{
}

std::unique_ptr<SupportReportCreator> SupportReportCreator::inPrivateFolder(const std::string& parent,
    const std::string& fileName)
{
    const std::string folder = Platform::createPrivateTemporaryFolder(parent, "VP");
    try {
        auto creator = std::make_unique<SupportReportCreator>(Poco::Path(folder).append(fileName).toString());
        // Set only once the creator exists; from here on its destructor removes the folder.
        creator->_ownFolder = folder;
        return creator;
    } catch (...) {
        // A constructor that throws gets no destructor call, so the folder has to be removed here.
        Poco::File(folder).remove(true);
        throw;
    }
}

SupportReportCreator::~SupportReportCreator()
{
    _networkDiagnostics.clear();
    try {
        // The zip writer was built on _stream and therefore goes before the stream is closed.
        _zip.reset();
    } catch (...) {
        // The report is being thrown away; a failing write no longer matters.
    }
    // Closed before the file is deleted, because some platforms refuse to delete an open file.
    // Without a folder of its own, the report leaves the deletion to the destructor of
    // _temporaryFile, which spares a file that close() has kept.
    _stream.close();
    if (_ownFolder.empty())
        return;
    // The folder goes with the temporary file in it.
    _temporaryFile.keep();
    try {
        Poco::File(_ownFolder).remove(true);
    } catch (const Poco::Exception&) {
        // Nothing else may use the folder; what cannot be removed stays private.
    }
}

void SupportReportCreator::add(const std::string& path, const std::string& name)
{
    Poco::FileInputStream file(path, std::ios::in | std::ios::binary);
    file.seekg(0, std::ios::end);
    // tellg gives -1 when the position cannot be told, which must be caught before the cast to an
    // unsigned size.
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file)
        throw Poco::ReadFileException(path);
    addEntry(file, static_cast<std::uint64_t>(size), name.empty() ? Poco::Path(path).getFileName() : name);
}

void SupportReportCreator::add(std::istream& stream, const std::string& name)
{
    // The stream has to be seekable, because its size is needed before its data. Its position on
    // entry does not matter: reading starts at the beginning.
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size < 0 || !stream)
        throw Poco::ReadFileException("The stream for " + name + " cannot be positioned");
    addEntry(stream, static_cast<std::uint64_t>(size), name);
}

void SupportReportCreator::addEntry(std::istream& data, std::uint64_t size, const std::string& name)
{
    // The size is handed over ahead of the data, so the stream should not grow or shrink between
    // measuring and copying.
    _zip->addEntry(name, size, ZipArchiveFile::COMPRESSION_DEFLATED);
    std::vector<char> block(COPY_BLOCK_SIZE);
    // 20000 bytes are copied as 8192, 8192 and 3616. When the size is a multiple of the block, one
    // more pass reads and writes 0 bytes.
    while (data) {
        data.read(block.data(), static_cast<std::streamsize>(block.size()));
        _zip->write(block.data(), data.gcount());
    }
    // Reaching the end sets the fail state as well, so only bad() tells a real read error from a
    // normal finish.
    if (data.bad())
        throw Poco::ReadFileException("Reading " + name + " for the report failed");
    if (!*_zip)
        throwWriteFailed();
}

void SupportReportCreator::throwWriteFailed() const
{
    // Names the target, which the caller knows, and not the temporary file. The free space is
    // asked for the same folder, as both lie in it.
    throw Poco::WriteFileException(_targetPath + ": " + whyNotWritten(folderOf(_targetPath)));
}

void SupportReportCreator::addNetworkDiagnostics(const ContentManager& manager)
{
    std::ostringstream text;
    createNetworkDiagnostics(text, manager);
    // Stored before the entry is added, so networkDiagnostics() has the text even when writing to
    // the zip fails.
    _networkDiagnostics = text.str();
    std::istringstream entry(_networkDiagnostics);
    add(entry, "NetDiag.txt");
}

void SupportReportCreator::createNetworkDiagnostics(std::ostream& out, const ContentManager& manager)
{
    NetworkSettings& settings = NetworkSettings::defaultSettings();
    std::string userAgent;
    {
        // Held only for the copy; the connection tests below can take long and run without it.
        Poco::FastMutex::ScopedLock lock(settings.valuesMutex);
        userAgent = settings.userAgent;
    }
    out << "User Agent: " << userAgent << "\n";
    out << "Client Time: " << isoTime(Poco::Timestamp()) << "\n";

    const DiagnosticURLs urls = diagnosticURLs();
    // Only its baseURL is read here; the test itself goes through WebRequestPoco like the others.
    const ContentHelperSOAP service(manager.serviceURL());
    addNetworkDiagnosticForURL(out, service.baseURL, "Service", false);
    addNetworkDiagnosticForURL(out, urls.storage, "Storage", false);
    addNetworkDiagnosticForURL(out, urls.delivery, "Amazon", true);
    addNetworkDiagnosticForURL(out, urls.thirdParty, "Third Party", false);
}

void addNetworkDiagnosticForURL(std::ostream& out, const std::string& url, const std::string& label, bool httpsOnly)
{
    out << "Testing connection to: " << label << "\n";
    const std::vector<std::string> types = httpsOnly ? std::vector<std::string>{"https"}
                                                     : std::vector<std::string>{"https", "http"};
    for (const std::string& type : types) {
        Poco::Stopwatch watch;
        watch.start();
        // Each scheme has its own try block, so a failing https test does not keep http from being
        // tried, and the elapsed time is written in either case.
        try {
            testConnection(out, url, type);
        } catch (const Poco::Exception& error) {
            out << "    Exception: " << error.displayText() << "\n";
        } catch (...) {
            out << "    Unknown error\n";
        }
        // Stopwatch counts microseconds: 2345678 becomes 2345ms.
        out << "    Elapsed: " << watch.elapsed() / 1000 << "ms\n";
    }
    out << "\n";
}

void SupportReportCreator::addContentManager(const ContentManager& manager)
{
    NetworkSettings& settings = NetworkSettings::defaultSettings();
    std::string language;
    std::string proxy;
    std::string appID;
    std::string appVersion;
    {
        // Copies the texts together under the lock, so that they belong to one state of the
        // settings and the lock is free again before the items are listed and checked.
        Poco::FastMutex::ScopedLock lock(settings.valuesMutex);
        language = settings.acceptLanguage;
        // The proxy password stays out of the report.
        proxy = std::string(settings.useProxy ? "1" : "0") + ", " + settings.proxyHost + ", " + settings.proxyUser;
        appID = settings.appID;
        appVersion = settings.appVersion;
    }

    std::ostringstream out;
    out << "Account: " << manager.getDisplayUserCredentials() << CRLF;
    out << "Content Path: " << manager.contentPath() << CRLF;
    // Whole megabytes, rounded down: less than 1 MB of free space shows as 0.
    out << "Available Storage Space: " << getAvailableStorageSize(manager.contentPath().c_str()) / 1048576 << " MB"
        << CRLF;
    out << "Resource Path: " << manager.resourcePath() << CRLF;
    out << "Architecture: 64-bit X86" << CRLF;
    out << "Service URL: " << manager.serviceURL() << CRLF;
    out << "Language: " << language << CRLF;
    out << "Proxy: " << proxy << CRLF;
    out << "Network Type: " << networkTypeText(settings.networkType) << CRLF;
    out << "AppID: " << appID << CRLF;
    out << "AppVersion: " << appVersion << CRLF;
    out << "Cloud Status: " << cloudStatusText(manager.cloudStatus()) << CRLF;
    out << "Queue Status: " << queueStatusText(manager) << CRLF;
    out << CRLF;

    ContentItemList items;
    manager.getItemList(std::string(), "/recent", ContentManager::ListAllItems, items);
    out << items.size() << " Items:" << CRLF;
    out << "================" << CRLF;
    // One object for the whole list, so the limit on archive checks applies to the report and not
    // to each item.
    ContentChecks checks;
    for (const ContentItem* item : items) {
        out << "Title: " << item->Title.load() << CRLF;
        out << "CID: " << item->ContentId << CRLF;
        out << "Storage Status: " << storageText(*item, checks) << CRLF;
        out << "Date: " << isoTime(item->mostRecentDate()) << CRLF;
        out << "Modified: " << isoTime(item->modifiedDate) << CRLF;
        out << "Queue: " << static_cast<int>(item->QueuePriority) << CRLF;
        out << "Visibility: " << visibilityText(item->Visibility) << CRLF;
        out << CRLF;
    }

    std::istringstream entry(out.str());
    add(entry, "ContentManager.txt");
}

void SupportReportCreator::checkLocalContentData(std::istream& stream)
{
    const ZipArchive archive(stream);
    archive.verify();
}

void SupportReportCreator::close()
{
    // The zip's central directory is written only now, so the stream's state can be judged only
    // after this call. A failure throws before the rename and leaves an existing report as it was.
    _zip->close();
    if (!_stream)
        throwWriteFailed();
    // Stops _temporaryFile from deleting its path when it is destroyed, since the file now becomes
    // the report.
    _temporaryFile.keep();
    // Writes out what is still buffered and releases the file before it is renamed.
    _stream.close();
    // rename replaces an existing report in one step.
    Poco::File(_temporaryFile.path()).renameTo(_targetPath);
}

SupportReportCreator::DiagnosticURLs SupportReportCreator::diagnosticURLs()
{
    // The copy is made before the lock is released, so a caller gets three addresses that were set
    // together.
    Poco::FastMutex::ScopedLock lock(diagnosticURLsLock);
    return configuredURLs;
}

void SupportReportCreator::setDiagnosticURLs(const DiagnosticURLs& urls)
{
    // A diagnostic that is already running keeps the addresses it copied; the new ones apply from
    // the next call of diagnosticURLs().
    Poco::FastMutex::ScopedLock lock(diagnosticURLsLock);
    configuredURLs = urls;
}

} // namespace Zida
