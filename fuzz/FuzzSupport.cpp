#include "FuzzSupport.h"

#include "manager/ContentManager.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <vector>

const std::string& fuzzFolder()
{
    static const std::string folder = [] {
        // Memory rather than disk where there is a choice: the catalogue
        // syncs every write, which on disk would make most of a run's time.
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = tmp && *tmp ? tmp : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        const std::string pattern = base + "/vorn-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            throw std::runtime_error("no temporary folder for the fuzz target");
        return std::string(name.data());
    }();
    return folder;
}

Zida::ContentManager& fuzzCatalogue()
{
    static Zida::ContentManager* const manager = [] {
        auto* created = new Zida::ContentManager;
        created->setStatusPath(fuzzFolder() + "/status");
        created->initDataBase();
        return created;
    }();
    return *manager;
}
