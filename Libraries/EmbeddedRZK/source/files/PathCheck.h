#pragma once

#include <string>

namespace Zida {

// What stands at a path where a plain file with bytes is wanted, and the
// words that say why anything else is no such file. Links are followed.
class PathCheck {
public:
    enum Finding { UsableFile, Missing, Folder, NotPlainFile, Empty };

    static Finding at(const std::string& path);
    // "it is a folder, not a file" and so on, translated; empty for a
    // usable file.
    static std::string whyNotUsable(Finding finding);
};

} // namespace Zida
