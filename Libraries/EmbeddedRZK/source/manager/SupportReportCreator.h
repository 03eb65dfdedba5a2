#pragma once

#include <Poco/FileStream.h>
#include <Poco/TemporaryFile.h>

#include <iosfwd>
#include <memory>
#include <string>

namespace Zida {

class ContentManager;
class ZipCreator;

// Builds the support report zip. The zip grows in a temporary file beside
// the target and takes the target's place only on close, so an unfinished
// report never replaces an existing one. Every entry is deflated. Used by
// one thread at a time.
class SupportReportCreator {
public:
    // The hosts the network diagnostics try besides the service itself.
    struct DiagnosticURLs {
        std::string storage;    // a sample image on the download storage
        std::string delivery;   // the same image, signed, on the delivery network (https only)
        std::string thirdParty; // a public web site
    };

    // Creates the temporary file (readable by its owner only) in the
    // target's folder; throws the framework's file exceptions.
    explicit SupportReportCreator(const std::string& targetPath);
    // A report named fileName in a fresh folder of its own below parent,
    // accessible to its owner only. The folder belongs to the report: it is
    // removed with everything in it when the creator is destroyed, so a
    // report that was sent, that failed or that nobody waits for any more
    // leaves nothing behind. Throws the framework's file exceptions.
    static std::unique_ptr<SupportReportCreator> inPrivateFolder(const std::string& parent,
        const std::string& fileName);
    ~SupportReportCreator();
    SupportReportCreator(const SupportReportCreator&) = delete;
    SupportReportCreator& operator=(const SupportReportCreator&) = delete;

    // Adds the file as the entry name (its own file name when empty). A file
    // that cannot be opened throws and adds nothing.
    void add(const std::string& path, const std::string& name);
    // Adds the stream from its start to its end.
    void add(std::istream& stream, const std::string& name);
    // "NetDiag.txt": the connection tests of createNetworkDiagnostics; its
    // text is also kept for networkDiagnostics().
    void addNetworkDiagnostics(const ContentManager& manager);
    // "ContentManager.txt": the manager's state and its items.
    void addContentManager(const ContentManager& manager);
    // Finishes the zip and moves it to the target path.
    void close();

    const std::string& targetPath() const { return _targetPath; }
    const std::string& networkDiagnostics() const { return _networkDiagnostics; }

    static void createNetworkDiagnostics(std::ostream& out, const ContentManager& manager);
    // Reads the stream as a zip archive and checks every entry's CRC-32;
    // throws when it is no archive or an entry is damaged.
    static void checkLocalContentData(std::istream& stream);

    static DiagnosticURLs diagnosticURLs();
    static void setDiagnosticURLs(const DiagnosticURLs& urls);

private:
    void addEntry(std::istream& data, std::uint64_t size, const std::string& name);
    // Throws Poco::WriteFileException naming the report and why its write
    // failed.
    [[noreturn]] void throwWriteFailed() const;

    std::string _targetPath;
    // Removed by the destructor when not empty.
    std::string _ownFolder;
    Poco::TemporaryFile _temporaryFile;
    Poco::FileOutputStream _stream;
    std::unique_ptr<ZipCreator> _zip;
    std::string _networkDiagnostics;
};

// One connection test: the URL over https and then http (https only with
// httpsOnly), each with its status, final URL, body CRC-32 and time; a
// failure becomes an "Exception" line and never leaves the function.
void addNetworkDiagnosticForURL(std::ostream& out, const std::string& url, const std::string& label, bool httpsOnly);

} // namespace Zida
