// libFuzzer target: the files the application reads at start and from the
// system: its settings file, the crash marker a crashed run left, the mount
// table the removable volumes come from, and the entry names of a software
// archive searched for its installer. The first input byte picks the
// reader. Besides sanitizer reports, a damaged settings file not kept
// whole, a marker left behind, a mount point outside the media folders, or
// an installer name the archive does not hold are findings.
#include "FuzzSupport.h"
#include "FuzzToolkit.h"

#include "Shell/ConfigStore.h"
#include "Components/ResourceUtil.h"

#include "Platform/CrashMarker.h"
#include "Platform/FileSystem.h"

#include "files/InstallerSearch.h"
#include "files/ZipArchive.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/stdpaths.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

enum Reader { Settings, Marker, MountTable, Installer, ReaderCount };

const char* const appName = "vornplayer-fuzz";

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every setting is read as the preferences do, then written back.
void settings(const std::string& bytes)
{
    const std::string path = StdFromWxStr(wxFileConfig::GetLocalFileName(appName));
    writeFile(path, bytes);
    const ConfigStore::Result result = ConfigStore::Install(appName);
    wxConfigBase* config = wxConfigBase::Get();
    wxString group, entry, value;
    long index = 0;
    for (bool more = config->GetFirstGroup(group, index); more; more = config->GetNextGroup(group, index))
        config->Read(group + "/x", &value);
    for (bool more = config->GetFirstEntry(entry, index); more; more = config->GetNextEntry(entry, index))
        config->Read(entry, &value);
    config->Write("Written", 1);
    config->Flush();
    if (!result.damagedCopy.empty()) {
        if (readFile(StdFromWxStr(result.damagedCopy)) != bytes)
            std::abort();
        Poco::File(StdFromWxStr(result.damagedCopy)).remove();
    }
}

void marker(const std::string& bytes)
{
    const std::string path = fuzzFolder() + "/crash-marker";
    writeFile(path, bytes);
    const std::string report = Platform::CrashMarker::takeMarker(path);
    if (Poco::File(path).exists() || report != bytes.substr(0, bytes.find('\n')))
        std::abort();
    wxString::Format("ended unexpectedly; its crash report is kept in %s.", wxStrFromStd(report));
}

// The volumes are looked for where the system mounts them; only the table
// is the input.
void mountTable(const std::string& bytes)
{
    Platform::RemovableMediaSettings media;
    media.mountTable = fuzzFolder() + "/mounts";
    Platform::setRemovableMediaSettings(media);
    writeFile(media.mountTable, bytes);
    for (const std::string& mountPoint : Platform::removableVolumeMountPoints()) {
        bool below = false;
        for (const std::string& root : media.roots)
            below = below || mountPoint.compare(0, root.size() + 1, root + "/") == 0;
        if (!below || !Poco::File(mountPoint).isDirectory())
            std::abort();
    }
}

void installer(const std::string& bytes)
{
    std::istringstream in(bytes);
    try {
        const Zida::ZipArchive archive(in);
        const std::string name = Zida::findInstallerEntryName(archive);
        if (!name.empty() && !archive.findFile(name))
            std::abort();
    } catch (const Poco::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startToolkitWithoutDisplay();
    // The settings file is kept in the run's own folder, named as the
    // program names its own.
    setenv("XDG_CONFIG_HOME", fuzzFolder().c_str(), 1);
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<Reader>(data[0] % ReaderCount)) {
    case Settings: settings(bytes); break;
    case Marker: marker(bytes); break;
    case MountTable: mountTable(bytes); break;
    default: installer(bytes); break;
    }
    return 0;
}
