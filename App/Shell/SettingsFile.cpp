#include "Shell/SettingsFile.h"

#include "Components/ResourceUtil.h"

#include "Platform/PrivateFiles.h"

#include <Poco/Exception.h>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

std::string textOf(wxFileConfig& config)
{
    wxMemoryOutputStream stream;
    config.Save(stream);
    std::string text(stream.GetSize(), '\0');
    stream.CopyTo(text.data(), text.size());
    return text;
}

} // namespace

SettingsFile::SettingsFile(const wxString& appName, const wxString& path)
    : wxFileConfig(appName, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE), m_path(path)
{
    m_written = textOf(*this);
}

SettingsFile::~SettingsFile()
{
    // Before wxFileConfig's own destructor, which would write the file its
    // own way if it still held changes: taking the text for this write marks
    // them saved (wxFileConfig::Save), so it finds nothing left to write.
    Flush();
}

bool SettingsFile::Flush(bool)
{
    std::string text = textOf(*this);
    if (text == m_written)
        return true;
    try {
        Platform::writePrivateFile(StdFromWxStr(m_path), text);
    } catch (const Poco::Exception& error) {
        wxLogError(_("The settings could not be written to %s: %s"), m_path, wxStrFromStd(error.message()));
        return false;
    }
    m_written = std::move(text);
    return true;
}
