// The check job: the update information, the package download and the
// package's signature check.
#include "SUUpdateChecker.h"

#include "SUConfig.h"
#include "SUSettings.h"
#include "SUUpdateInformation.h"

#include "Platform/ApplicationUpdate.h"

#include "net/WebRequestPoco.h"

#include <Poco/Crypto/RSADigestEngine.h>
#include <Poco/Crypto/RSAKey.h>
#include <Poco/FileStream.h>
#include <Poco/Net/HTTPResponse.h>

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/log.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Block size for both downloading and hashing; it also sets how often a download reports progress
// and notices a cancel request.
const std::size_t BLOCK_SIZE = 65536;
// The update information is a few lines; anything far larger is refused
// before it is parsed.
const std::streamsize MAX_INFORMATION_SIZE = 1024 * 1024;

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Inserts the upper-cased channel right after the first "Component=": channel "beta" turns
// "Component=App" into "Component=_BETA_App". Without a channel or the marker the address is
// returned unchanged.
std::string withReleaseChannel(std::string url)
{
    const wxString channel = SUConfig::Read("ReleaseChannel");
    const std::string marker = "Component=";
    const std::size_t at = url.find(marker);
    if (!channel.empty() && at != std::string::npos) {
        url.insert(at + marker.size(), "_" + utf8(channel.Upper()) + "_");
    }
    return url;
}

std::string readInformation(std::istream& body)
{
    std::string text;
    std::vector<char> block(8192);
    // The last block is usually short, which makes read fail although bytes arrived; gcount keeps
    // them. The limit is tested after each block, so at most 1048576 + 8192 = 1056768 bytes are
    // held before the exception.
    while (body.read(block.data(), static_cast<std::streamsize>(block.size())) || body.gcount() > 0) {
        text.append(block.data(), static_cast<std::size_t>(body.gcount()));
        if (static_cast<std::streamsize>(text.size()) > MAX_INFORMATION_SIZE) {
            throw Poco::DataFormatException("Update information too large");
        }
    }
    return text;
}

// A new folder only this user can enter, below the system's temporary folder.
wxString createDownloadFolder()
{
    std::string pattern = utf8(wxFileName::GetTempDir()) + "/ZidaXXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer with a terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        return wxEmptyString;
    }
    return wxString::FromUTF8(buffer.data());
}

} // namespace

// Runs the whole job in order and records a status before every return. Exceptions from the
// requests, the XML or the version texts are not caught here and reach the caller. On success the
// package path and download folder are set before RestartToFinish is announced.
void SUUpdateChecker::Prepare()
{
    // VORN_UPDATE_URL points one run at another update service, as
    // VORN_CONTENT_URL does for the content service.
    wxString infoURL;
    // A variable that is set but empty counts as not set.
    if (!wxGetEnv("VORN_UPDATE_URL", &infoURL) || infoURL.empty()) {
        infoURL = m_settings->Get("InfoURL");
    }
    if (infoURL.empty()) {
        SetStatus(Error, "InfoURL not specified", -1);
        return;
    }

    Zida::WebRequestPoco infoRequest(Zida::URI(withReleaseChannel(utf8(infoURL))), nullptr, nullptr);
    const SUUpdateInformation information(readInformation(infoRequest.receive()));
    // Tested before the other fields are used, because a newer format may give them another
    // meaning.
    if (information.formatVersion >= 2) {
        SetStatus(Error, wxString::Format(_("Software update version %d unsupported"), information.formatVersion), -1);
        return;
    }

    const std::string& offeredVersion = information.appVersion;
    // A request that throws or a document in an unsupported format leaves the stored time as it
    // was.
    SUConfig::Write("UpdateLastCheck", wxDateTime::Now().FormatISOCombined('T'));

    // When the local version is ignored, isNewer is not called, so m_localVersion need not be a
    // valid version then.
    if (!m_ignoreLocalVersion && !SUUpdateInformation::isNewer(utf8(m_localVersion), offeredVersion)) {
        SetStatus(LatestInstalled, wxString::Format(_("The latest version (%s) is already installed."), m_localVersion), -1);
        return;
    }

    // A relative DownloadURL is resolved against the address of the information document: "b.pkg"
    // beside "/a/info.xml" becomes "/a/b.pkg".
    Zida::URI packageUri(infoRequest.uri);
    packageUri.resolve(information.downloadURL);
    Zida::WebRequestPoco packageRequest(packageUri, nullptr, nullptr);
    Poco::Net::HTTPResponse response;
    std::istream& body = packageRequest.receive(response);
    // Read back after receive, because packageFileName may have to take the name from the final
    // address.
    packageUri = packageRequest.uri;

    // DownloadPackage reads exactly this many bytes and computes its percentages from it, so an
    // unknown length ends the job.
    if (!response.hasContentLength() || response.getContentLength64() < 0) {
        SetStatus(Error, _("Content length unknown"), -1);
        return;
    }

    const std::string& signature = information.signature;
    // Tried before a folder is created and before the body is read, so a stored package that still
    // passes costs no second download.
    if (ReusableDownload(offeredVersion, signature)) {
        SetStatus(RestartToFinish, wxEmptyString, -1);
        return;
    }

    const wxString folder = createDownloadFolder();
    if (folder.empty()) {
        SetStatus(Error, wxEmptyString, -1);
        return;
    }
    SetDownloadDir(folder);

    wxFile file;
    // The temporary file lies in the package's own folder, so the rename below stays on one file
    // system and a partial download does not carry the package name.
    const wxString temporary = wxFileName::CreateTempFileName(folder + "/Zida", &file);
    if (temporary.empty()) {
        SetStatus(Error, wxEmptyString, -1);
        return;
    }
    SetStatus(Downloading, wxEmptyString, 0);
    if (!DownloadPackage(body, response.getContentLength64(), file)) {
        return;
    }
    // Closed before the file is renamed and opened again for the signature check.
    file.Close();

    const std::string name = SUUpdateInformation::packageFileName(response, packageUri);
    if (name.empty()) {
        SetStatus(Error, _("Unsupported update package"), -1);
        return;
    }
    const wxString packagePath = wxFileName(folder, wxString::FromUTF8(name)).GetFullPath();
    if (!wxRenameFile(temporary, packagePath, true)) {
        SetStatus(Error, "Could not rename update file", -1);
        return;
    }
    SetPackagePath(packagePath);

    if (!IsSupportedPackageType(packagePath)) {
        SetStatus(Error, _("Unsupported update package"), -1);
        return;
    }
    if (!VerifyPackage(packagePath, signature)) {
        return;
    }

    // Stored only after the checks above, so that an interrupted or refused download is not
    // offered to ReusableDownload next time.
    SUConfig::Write("SoftwareUpdateDownloadVersion", wxString::FromUTF8(offeredVersion));
    SUConfig::Write("SoftwareUpdateDownloadBin", packagePath);
    SUConfig::Flush();
    SetStatus(RestartToFinish, wxEmptyString, -1);
}

// Copies exactly total bytes to the file and sets Error or Cancelled itself before returning
// false. For 150000 bytes the blocks are 65536, 65536 and 18928, reported as 44, 87 and 100
// percent. A total of 0 skips the loop, and with it the division.
bool SUUpdateChecker::DownloadPackage(std::istream& body, Poco::Int64 total, wxFile& file)
{
    std::vector<char> buffer(BLOCK_SIZE);
    Poco::Int64 received = 0;
    while (received < total) {
        // Never asks for more than remains, so a short read means that the body ended early rather
        // than that the download is complete.
        const std::streamsize wanted = static_cast<std::streamsize>(std::min<Poco::Int64>(total - received, BLOCK_SIZE));
        body.read(buffer.data(), wanted);
        if (!body.good() || body.gcount() != wanted) {
            SetStatus(Error, "HTTP read error", -1);
            return false;
        }
        // Tested once per block after the read returns, so a stalled read delays the stop. The
        // user's cancel and the checker's destruction both end as Cancelled.
        if (m_cancelRequested || m_stopRequested) {
            SetStatus(Cancelled, wxEmptyString, -1);
            return false;
        }
        if (file.Write(buffer.data(), static_cast<size_t>(wanted)) != static_cast<size_t>(wanted)) {
            SetStatus(Error, _("Could not write update file"), -1);
            return false;
        }
        received += wanted;
        SetStatus(Downloading, wxEmptyString, static_cast<int>(std::lround(static_cast<double>(received) * 100.0 / static_cast<double>(total))));
    }
    SetStatus(Downloading, wxEmptyString, 100);
    return true;
}

// A false result sets no status; it merely tells Prepare to download.
bool SUUpdateChecker::ReusableDownload(const std::string& offeredVersion, const std::string& signature)
{
    const wxString storedVersion = SUConfig::Read("SoftwareUpdateDownloadVersion");
    const wxString storedPackage = SUConfig::Read("SoftwareUpdateDownloadBin");
    if (storedVersion.empty() || storedPackage.empty() || utf8(storedVersion) != offeredVersion || !wxFileName::Exists(storedPackage)) {
        return false;
    }
    // The file may have changed since it was accepted: it is checked again,
    // and one that no longer passes is downloaded afresh.
    if (!IsSupportedPackageType(storedPackage)
        || (!m_settings->Get("Key").empty() && (signature.empty() || !SignatureMatches(storedPackage, signature)))) {
        return false;
    }
    // The folder is recovered from the stored path, because PrepareRestart later copies the
    // application into it.
    SetDownloadDir(wxFileName(storedPackage).GetPath());
    SetPackagePath(storedPackage);
    return true;
}

// On success with a key the status stays at Verifying, and Prepare moves it on to RestartToFinish.
bool SUUpdateChecker::VerifyPackage(const wxString& packagePath, const std::string& signature)
{
    if (m_settings->Get("Key").empty()) {
        return true;
    }
    SetStatus(Verifying, wxEmptyString, -1);
    // With a key configured, a package without a signature is refused.
    if (signature.empty() || !SignatureMatches(packagePath, signature)) {
        SetStatus(Error, _("Update signature could not be verified"), -1);
        return false;
    }
    return true;
}

bool SUUpdateChecker::SignatureMatches(const wxString& packagePath, const std::string& signature) const
{
    std::istringstream keyText(utf8(m_settings->Get("Key")));
    // Only the public key is loaded, which is enough to verify.
    const Poco::Crypto::RSAKey key(&keyText);

    const Poco::DigestEngine::Digest signatureBytes = SUUpdateInformation::signatureBytes(signature);

    Poco::Crypto::RSADigestEngine engine(key, Poco::Crypto::RSADigestEngine::DIGEST_SHA1);
    Poco::FileInputStream package(utf8(packagePath));
    std::vector<char> buffer(BLOCK_SIZE);
    // Hashes the file block by block, so memory use does not grow with the package; gcount again
    // keeps the short last block.
    while (package.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || package.gcount() > 0) {
        engine.update(buffer.data(), static_cast<unsigned>(package.gcount()));
    }
    // The loop ends the same way at the end of the file and on a read error. Without this test a
    // digest of part of the file would be compared.
    if (package.bad()) {
        throw Poco::ReadFileException(utf8(packagePath));
    }
    const Poco::DigestEngine::Digest& digest = engine.digest();
    wxLogGeneric(wxLOG_Debug, "Signature: %s SHA1: %s", wxString::FromUTF8(signature),
                 wxString::FromUTF8(Poco::DigestEngine::digestToHex(digest)));
    return engine.verify(signatureBytes);
}

// GetExt returns the last extension without its dot, so the platform's setting must have no dot
// either. Case is ignored.
bool SUUpdateChecker::IsSupportedPackageType(const wxString& packagePath)
{
    return wxFileName(packagePath).GetExt().CmpNoCase(wxString::FromUTF8(Platform::packageInstallerSettings().packageExtension)) == 0;
}
