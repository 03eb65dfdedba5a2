#include "ConfigStore.h"

#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <sys/stat.h>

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

} // namespace

ConfigStore::Result ConfigStore::Install(const wxString& appName)
{
    Result result;
    result.path = wxFileConfig::GetLocalFileName(appName);
    const bool exists = wxFileName::FileExists(result.path);
    if (exists)
        ::chmod(result.path.fn_str(), S_IRUSR | S_IWUSR);

    wxFileConfig* config;
    int errors;
    {
        ReadErrorCounter counter;
        config = new wxFileConfig(appName, wxEmptyString, result.path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        errors = counter.errors();
    }
    // Every later write creates the file for its owner only.
    config->SetUmask(0077);
    delete wxConfigBase::Set(config);

    if (exists && errors > 0) {
        result.damagedCopy = result.path + ".damaged-" + wxDateTime::Now().Format("%Y%m%d%H%M%S");
        if (!wxCopyFile(result.path, result.damagedCopy))
            result.damagedCopy.clear();
        else
            ::chmod(result.damagedCopy.fn_str(), S_IRUSR | S_IWUSR);
    }
    return result;
}
