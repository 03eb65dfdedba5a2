#include "SUConfig.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/thread.h>

#include <map>
#include <mutex>

namespace SUConfig {

namespace {

// The keys a check's worker reads.
const char* const workerKeys[] = {"ReleaseChannel", "SoftwareUpdateDownloadVersion", "SoftwareUpdateDownloadBin",
                                  "UpdateLastCheck"};

std::mutex snapshotMutex;
std::map<wxString, wxString> snapshot; // what a worker reads; guarded by snapshotMutex
std::map<wxString, wxString> pending;  // a worker's changes not yet written; guarded by snapshotMutex

// The value as the store will hold it once the pending changes are written.
wxString currentValue(const wxString& key)
{
    const auto change = pending.find(key);
    return change != pending.end() ? change->second.Clone() : wxConfigBase::Get()->Read(key, wxEmptyString);
}

// Runs the change on the main thread: at once there, else when it gets to it.
template <typename Change>
void onMainThread(Change change)
{
    if (wxIsMainThread() || wxTheApp == nullptr)
        change();
    else
        wxTheApp->CallAfter(change);
}

} // namespace

wxString Read(const wxString& key)
{
    std::lock_guard<std::mutex> lock(snapshotMutex);
    if (wxIsMainThread())
        return currentValue(key);
    const auto found = snapshot.find(key);
    return found == snapshot.end() ? wxString() : found->second.Clone();
}

void Write(const wxString& key, const wxString& value)
{
    const wxString ownKey = key.Clone();
    const wxString ownValue = value.Clone();
    if (!wxIsMainThread()) {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        snapshot[ownKey.Clone()] = ownValue.Clone();
        pending[ownKey.Clone()] = ownValue.Clone();
    }
    onMainThread([ownKey, ownValue] {
        wxConfigBase::Get()->Write(ownKey, ownValue);
        std::lock_guard<std::mutex> lock(snapshotMutex);
        const auto change = pending.find(ownKey);
        if (change != pending.end() && change->second == ownValue)
            pending.erase(change);
    });
}

void Flush()
{
    onMainThread([] { wxConfigBase::Get()->Flush(); });
}

void TakeWorkerSnapshot()
{
    std::lock_guard<std::mutex> lock(snapshotMutex);
    snapshot.clear();
    for (const char* key : workerKeys)
        snapshot[key] = currentValue(key);
}

} // namespace SUConfig
