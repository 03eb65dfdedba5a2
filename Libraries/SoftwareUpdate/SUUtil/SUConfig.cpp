#include "SUConfig.h"

#include <wx/config.h>

#include <mutex>

namespace SUConfig {

namespace {
std::mutex configMutex;
}

wxString Read(const wxString& key)
{
    std::lock_guard<std::mutex> lock(configMutex);
    return wxConfigBase::Get()->Read(key, wxEmptyString);
}

void Write(const wxString& key, const wxString& value)
{
    std::lock_guard<std::mutex> lock(configMutex);
    wxConfigBase::Get()->Write(key, value);
}

void Flush()
{
    std::lock_guard<std::mutex> lock(configMutex);
    wxConfigBase::Get()->Flush();
}

} // namespace SUConfig
