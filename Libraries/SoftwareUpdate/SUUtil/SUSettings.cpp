/*
 * Looks up the updater's settings by short keys, which keyPath turns into XPath expressions below
 * the root element. Paths and icons build on the plain text lookup, with relative paths resolved
 * against the folder of the settings file.
 */
#include "SUSettings.h"

#include "files/XMLEnum.h"

#include <wx/icon.h>
#include <wx/stdpaths.h>

namespace {

const std::string ROOT = "/SoftwareUpdateInfo/";

std::string keyPath(const wxString& key)
{
    // "AppVersion" becomes "/SoftwareUpdateInfo/AppVersion"; a key may carry a predicate such as
    // "[@type='file']".
    return ROOT + std::string(key.utf8_str());
}

} // namespace

// The name is resolved twice because the base class opens the document before m_settingsPath
// exists. The folder is derived from m_settingsPath, so that member must stay declared first.
SUSettings::SUSettings(const wxString& name)
    : Zida::XMLDoc(std::string(GetSettingsFileName(name).utf8_str()), true),
      m_settingsPath(GetSettingsFileName(name)),
      m_settingsFolder(wxFileName(m_settingsPath).GetPath(), wxEmptyString)
{
}

wxString SUSettings::GetSettingsFileName(const wxString& name)
{
    if (!name.empty()) {
        return name;
    }
    return wxFileName(wxStandardPaths::Get().GetResourcesDir(), "SoftwareUpdate.xml").GetFullPath();
}

wxString SUSettings::Get(const wxString& key) const
{
    return wxString::FromUTF8(get(keyPath(key)));
}

wxString SUSettings::NormalizePath(const wxString& path, const wxString& folder)
{
    wxFileName file(path);
    file.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, folder);
    return file.GetFullPath();
}

wxString SUSettings::GetPath(const wxString& key) const
{
    const wxString value = Get(key);
    // An empty value would otherwise resolve to the settings folder itself.
    if (value.empty()) {
        return wxEmptyString;
    }
    const wxString path = NormalizePath(value, m_settingsFolder.GetPath());
    return wxFileName::Exists(path) ? path : wxString();
}

wxIcon SUSettings::GetIcon(const wxString& key) const
{
    wxIcon icon;
    const wxString path = GetPath(key);
    if (!path.empty()) {
        icon.LoadFile(path, wxBITMAP_TYPE_ICO);
    }
    return icon;
}

wxArrayString SUSettings::GetList(const wxString& key) const
{
    wxArrayString values;
    for (Zida::XMLEnum nodes(*this, keyPath(key)); !nodes.done(); nodes.next()) {
        values.Add(wxString::FromUTF8(nodes.getNodeValue()));
    }
    return values;
}
