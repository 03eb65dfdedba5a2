#pragma once

#include <string>

namespace Platform {

// True when path names an existing entry that lies inside folder (below it,
// not the folder itself) once every link and "." or ".." in either has been
// resolved. A path that cannot be resolved lies nowhere.
bool liesInside(const std::string& path, const std::string& folder);

} // namespace Platform
