#pragma once

#include <wx/fileconf.h>

// The settings kept in a file that each write replaces in one step.
// wxFileConfig's own write removes the old file before it renames the new one
// into its place: a program ended between the two (killed, or the machine
// losing its power) left no settings at all, and the next start lost the
// content folder's place with them.
class SettingsFile : public wxFileConfig {
public:
    SettingsFile(const wxString& appName, const wxString& path);
    ~SettingsFile() override;

    // Writes the file when its text changed since it was last written or
    // read; false, with the reason logged, when it could not be written.
    bool Flush(bool currentOnly = false) override;

private:
    wxString m_path;
    std::string m_written;
};
