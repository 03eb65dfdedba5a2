#pragma once

#include "files/XMLDoc.h"

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

class wxIcon;

// The updater's settings file "SoftwareUpdate.xml": every key is a path
// below the root "SoftwareUpdateInfo", evaluated as XPath.
class SUSettings : public Zida::XMLDoc {
public:
    // Throws the framework's file exceptions when the file cannot be opened
    // and Poco::Exception "XML Error" when it is not well-formed.
    explicit SUSettings(const wxString& name);

    // A non-empty name unchanged; otherwise "SoftwareUpdate.xml" in the
    // application's resources folder.
    static wxString GetSettingsFileName(const wxString& name);

    // The key's text; empty when nothing matches.
    wxString Get(const wxString& key) const;
    // The key's value as a path made absolute against the settings folder
    // (variables, "~", "." and ".." resolved); empty unless the file exists.
    wxString GetPath(const wxString& key) const;
    // The ICO file that GetPath names; an empty icon without one.
    wxIcon GetIcon(const wxString& key) const;
    // The text of every node the key selects, in document order.
    wxArrayString GetList(const wxString& key) const;

    const wxString& GetSettingsPath() const { return m_settingsPath; }
    const wxFileName& GetSettingsFolder() const { return m_settingsFolder; }

    // The path normalised the way the settings resolve their paths, relative
    // paths counting from the given folder.
    static wxString NormalizePath(const wxString& path, const wxString& folder);

private:
    wxString m_settingsPath;
    wxFileName m_settingsFolder;
};
