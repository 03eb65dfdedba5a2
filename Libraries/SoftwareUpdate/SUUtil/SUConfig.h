#pragma once

#include <wx/string.h>

// The updater's access to the application's configuration store (the
// toolkit's global configuration object). The store belongs to the main
// thread: a worker reads the values taken for it when it started and hands
// its changes to the main thread, which writes them.
namespace SUConfig {

wxString Read(const wxString& key);
void Write(const wxString& key, const wxString& value);
void Flush();

// Main thread, before a worker starts: takes the values the worker reads.
void TakeWorkerSnapshot();

} // namespace SUConfig
