/*
 * Resolves both paths with realpath and compares the results as text, so an entry reached through
 * a link is judged by where it really is.
 */
#include "Platform/ContainedPath.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace Platform {

namespace {

std::string resolved(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace

bool liesInside(const std::string& path, const std::string& folder)
{
    const std::string entry = resolved(path);
    std::string root = resolved(folder);
    if (entry.empty() || root.empty())
        return false;
    // The slash keeps "/data/ab" from counting as inside "/data/a"; the root folder "/" already
    // ends in one.
    if (root.back() != '/')
        root += '/';
    return entry.size() > root.size() && entry.compare(0, root.size(), root) == 0;
}

} // namespace Platform
