#pragma once

#include <set>
#include <string>
#include <vector>

namespace Zida {

// What one export has created: the files it wrote and the folders that did
// not exist before it. A cancelled export takes them away again, newest
// first, so that nothing of it is left; a folder goes only when nothing
// else is in it, and what was there before the export is never touched.
class ExportMadePaths {
public:
    // Notes the folder and those of its parents that do not exist yet;
    // called before they are created.
    void noteFolders(const std::string& folder);
    // Notes the file when it does not exist yet; called before it is written.
    void noteFile(const std::string& path);
    // Removes what was noted, newest first; what cannot be removed stays.
    void removeAll();

private:
    void note(const std::string& path, bool folder);

    struct Made {
        std::string path;
        bool folder;
    };
    std::vector<Made> made;
    std::set<std::string> noted;
};

} // namespace Zida
