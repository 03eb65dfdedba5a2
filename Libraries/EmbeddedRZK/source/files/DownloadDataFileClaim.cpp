#include "files/DownloadDataFileClaim.h"

#include <mutex>
#include <set>
#include <utility>

namespace Zida {

namespace {

// Two downloads may hold the same name, as one opened on a data file whose
// first holder has not gone yet: it stays claimed until both have.
struct Claims {
    std::mutex mutex;
    std::multiset<std::string> names;
};

// Never destroyed: a download may still go while the process exits.
Claims& claims()
{
    static Claims* const all = new Claims;
    return *all;
}

} // namespace

DownloadDataFileClaim::DownloadDataFileClaim(std::string path) : claimed(std::move(path))
{
    Claims& all = claims();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.names.insert(claimed);
}

DownloadDataFileClaim::~DownloadDataFileClaim()
{
    Claims& all = claims();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.names.erase(all.names.find(claimed));
}

bool DownloadDataFileClaim::isClaimed(const std::string& path)
{
    Claims& all = claims();
    const std::lock_guard<std::mutex> lock(all.mutex);
    return all.names.count(path) != 0;
}

} // namespace Zida
