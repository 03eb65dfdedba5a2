#pragma once

// What the start-up makes of the user's settings before it hands them to the
// content library: the user agent's platform text, the pending action
// tokens, the hidden categories and the run's service addresses.

#include <wx/platinfo.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace Zida {
class ContentCategory;
}

// The name the user agent gives the operating system.
wxString UserAgentSystemName(wxOperatingSystemId system);

// "<system> <major>.<minor>; x64", then "; " and the release channel with
// its first letter in upper case and the rest in lower case, when there is
// a channel.
wxString UserAgentPlatform(const wxString& systemName, int major, int minor, const wxString& releaseChannel);

// The action tokens named by the file's lines, up to the first empty line:
// six letters or digits in square brackets in the name part of a line read
// as a path; the first such token of a line counts. Nothing for a file that
// cannot be read.
std::vector<std::string> ReadActionTokens(const wxString& path);

// Removes the direct children of the root whose identifiers the text names
// (separated by white space); an identifier without a child does nothing.
void RemoveHiddenCategories(Zida::ContentCategory& root, const std::string& identifiers);

// The environment variable's value when it is set and not empty, else the
// stored setting. Lets a run talk to another service without touching the
// user's settings.
wxString SettingOrEnvironment(const wxString& stored, const char* variable);
