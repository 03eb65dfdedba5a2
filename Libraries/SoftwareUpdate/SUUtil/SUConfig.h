#pragma once

#include <wx/string.h>

// The updater's access to the application's configuration store (the
// toolkit's global configuration object). The worker thread and the main
// thread both use it, so every access is serialised here.
namespace SUConfig {

wxString Read(const wxString& key);
void Write(const wxString& key, const wxString& value);
void Flush();

} // namespace SUConfig
