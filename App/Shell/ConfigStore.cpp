#include "Shell/ConfigStore.h"
#include "Shell/SettingsFile.h"

#include "Components/ResourceUtil.h"

#include "Platform/PrivateFiles.h"

#include "files/PathCheck.h"

#include <Poco/Exception.h>

#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the error messages that reading the file logs, and shows none of
// them: their wording is the toolkit's, the caller words its own.
class ReadErrorCounter : public wxLog {
public:
    ReadErrorCounter() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ReadErrorCounter() override { wxLog::SetActiveTarget(m_previous); }

    int errors() const { return m_errors; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            ++m_errors;
    }

private:
    wxLog* m_previous;
    int m_errors = 0;
};

// Whether a group or entry name is one the program could have written: its
// settings and window places are named in plain words. The lines of a
// garbled file that happen to hold "=" read as entries too; copied, they
// would keep the garbage in the file for good.
bool settingName(const wxString& name)
{
    if (name.empty())
        return false;
    for (const wxUniChar c : name) {
        if (!(wxIsalnum(c) && c.IsAscii()) && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool settingValue(const wxString& value)
{
    for (const wxUniChar c : value) {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

// Copies every entry of the group and its subgroups that could be a
// setting, as it was read, with nothing expanded.
void copyGroup(wxConfigBase& from, wxConfigBase& to, const wxString& group)
{
    from.SetPath(group);
    to.SetPath(group);
    wxString name;
    long index;
    for (bool more = from.GetFirstEntry(name, index); more; more = from.GetNextEntry(name, index)) {
        const wxString value = from.Read(name, wxString());
        if (settingName(name) && settingValue(value))
            to.Write(name, value);
    }
    wxArrayString groups;
    for (bool more = from.GetFirstGroup(name, index); more; more = from.GetNextGroup(name, index)) {
        if (settingName(name))
            groups.push_back(name);
    }
    for (const wxString& child : groups)
        copyGroup(from, to, (group == "/" ? group : group + "/") + child);
    from.SetPath(group);
}

// A store with only the settings that could be read and could be the
// program's, written over the damaged file: the next start reads it without a complaint.
wxFileConfig* rewriteReadable(wxFileConfig* damaged, const wxString& appName, const wxString& path)
{
    damaged->SetExpandEnvVars(false);
    wxRemoveFile(path);
    wxFileConfig* fresh = new SettingsFile(appName, path);
    copyGroup(*damaged, *fresh, "/");
    fresh->SetPath("/");
    fresh->Flush();
    delete damaged;
    return fresh;
}

// Why the file cannot be read; empty when it can, or when there is none.
wxString whyUnreadable(const wxString& path)
{
    // Not blocking: a pipe in the file's place would wait for a writer.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? wxString() : wxString(std::strerror(errno));
    ::close(fd);
    // An empty file is an empty store.
    const Zida::PathCheck::Finding finding = Zida::PathCheck::at(StdFromWxStr(path));
    if (finding == Zida::PathCheck::Folder || finding == Zida::PathCheck::NotPlainFile)
        return wxStrFromStd(Zida::PathCheck::whyNotUsable(finding));
    return wxString();
}

} // namespace

ConfigStore::Result ConfigStore::Install(const wxString& appName)
{
    Result result;
    result.path = wxFileConfig::GetLocalFileName(appName);
    try {
        // A new profile has no configuration folder yet; without it no
        // setting could ever be saved.
        Platform::createPrivateFolder(StdFromWxStr(wxFileName(result.path).GetPath()));
    } catch (const Poco::Exception& error) {
        wxLogError(_("The folder of the settings file %s cannot be created: %s"), result.path,
                   wxStrFromStd(error.displayText()));
    }
    result.unreadable = whyUnreadable(result.path);
    if (!result.unreadable.empty()) {
        // A store without a file: nothing is ever written over what is there.
        wxStringInputStream nothing(wxEmptyString);
        delete wxConfigBase::Set(new wxFileConfig(nothing));
        return result;
    }
    const bool exists = wxFileName::FileExists(result.path);
    if (exists)
        ::chmod(result.path.fn_str(), S_IRUSR | S_IWUSR);

    wxFileConfig* config;
    int errors;
    {
        ReadErrorCounter counter;
        config = new SettingsFile(appName, result.path);
        errors = counter.errors();
    }

    if (exists && errors > 0) {
        result.damagedCopy = result.path + ".damaged-" + wxDateTime::Now().Format("%Y%m%d%H%M%S");
        if (!wxCopyFile(result.path, result.damagedCopy)) {
            result.damagedCopy.clear();
        } else {
            ::chmod(result.damagedCopy.fn_str(), S_IRUSR | S_IWUSR);
            // Only once the damaged file is safe aside.
            config = rewriteReadable(config, appName, result.path);
        }
    }
    delete wxConfigBase::Set(config);
    return result;
}
