#pragma once

#include <string>

class wxConfigBase;

// The proxy password is kept in the secret store (the desktop's Secret
// Service, else a file only its owner can read), never in the settings file
// and never in a support report.
namespace ProxyPassword {

// The stored password. A clear-text "ProxyPassword" setting left by an
// earlier version is moved into the secret store first and removed from the
// settings.
std::string Load(wxConfigBase& config);
// Stores the password (an empty one removes it).
void Save(const std::string& password);
// Removes the stored password; true when none is left.
bool Remove();

} // namespace ProxyPassword
