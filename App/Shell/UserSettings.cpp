/*
 * Turns stored settings and system facts into the forms that start-up passes on. The functions
 * keep no state and do not call each other; one reads a file, one reads the environment, and
 * RemoveHiddenCategories changes the tree it is given in place.
 */
#include "Shell/UserSettings.h"

#include "item/ContentCategory.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/regex.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

// Children hold their own children by value; after the list moved, their
// links back to the parent are set again.
void relinkChildren(Zida::ContentCategory& node)
{
    for (Zida::ContentCategory& child : node.children) {
        child.parent = &node;
        relinkChildren(child);
    }
}

} // namespace

// wxOS_MAC and wxOS_WINDOWS are masks covering several system values, hence the bit tests.
// Whatever matches neither, an unknown system included, is named Linux.
wxString UserAgentSystemName(wxOperatingSystemId system)
{
    if (system & wxOS_MAC)
        return "Intel Mac OS X";
    if (system & wxOS_WINDOWS)
        return "Windows NT";
    return "Linux";
}

// "Linux", 6, 1 and "BETA" give "Linux 6.1; x64; Beta"; an empty channel ends the text after
// "x64".
wxString UserAgentPlatform(const wxString& systemName, int major, int minor, const wxString& releaseChannel)
{
    wxString platform = wxString::Format("%s %d.%d", systemName, major, minor) + "; x64";
    if (!releaseChannel.empty())
        platform += "; " + releaseChannel.Left(1).Upper() + releaseChannel.Mid(1).Lower();
    return platform;
}

std::vector<std::string> ReadActionTokens(const wxString& path)
{
    std::vector<std::string> tokens;
    wxTextFile file;
    if (!wxFileName::FileExists(path) || !file.Open(path))
        return tokens;
    wxRegEx expression("\\[([[:alnum:]]{6})\\]", wxRE_EXTENDED);
    for (size_t i = 0; i < file.GetLineCount(); ++i) {
        const wxString& line = file.GetLine(i);
        if (line.empty())
            break;
        // GetName drops the folder and the last extension, so "/tmp/Setup[ab12CD].exe" is searched
        // as "Setup[ab12CD]" and yields "ab12CD". Brackets around five or seven characters do not
        // match, nor do brackets in a folder's name.
        const wxString name = wxFileName(line).GetName();
        if (!expression.Matches(name))
            continue;
        const wxString token = expression.GetMatch(name, 1);
        wxLogDebug("%s contains an action token %s", name, token);
        tokens.push_back(token.ToStdString(wxConvUTF8));
    }
    return tokens;
}

void RemoveHiddenCategories(Zida::ContentCategory& root, const std::string& identifiers)
{
    // In this mode runs of white space yield no empty tokens: " a  b " gives "a" and "b".
    wxStringTokenizer tokenizer(wxString::FromUTF8(identifiers), " \t\r\n", wxTOKEN_STRTOK);
    while (tokenizer.HasMoreTokens()) {
        const std::string token = tokenizer.GetNextToken().ToStdString(wxConvUTF8);
        auto& children = root.children;
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](const Zida::ContentCategory& child) { return child.identifier == token; });
        if (found != children.end())
            children.erase(found);
    }
    // Erasing shifts the later siblings to new addresses, which breaks the parent links of their
    // children. One pass after the last removal is enough, as the search reads only identifiers.
    relinkChildren(root);
}

wxString SettingOrEnvironment(const wxString& stored, const char* variable)
{
    // A variable that is set but empty counts as not set.
    wxString value;
    if (wxGetEnv(variable, &value) && !value.empty())
        return value;
    return stored;
}
