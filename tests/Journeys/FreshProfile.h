#pragma once

// A profile as a new user account has it: a home folder in which none of
// the XDG folders exists yet, removed with everything below it at the end.

#include "OrdinaryUser.h"

#include "support/TempDir.h"

#include <map>
#include <optional>
#include <string>

namespace VornJourney {

class FreshProfile {
public:
    FreshProfile();

    // HOME and the XDG folders, for the program's environment.
    std::map<std::string, std::string> environment() const;
    std::string home() const { return m_dir.file("home"); }
    std::string settingsFile() const { return home() + "/.config/VornPlayer.conf"; }
    // The application's own data: lock, socket, catalogue, crash marker.
    std::string dataFolder() const { return home() + "/.local/share/VornPlayer"; }
    std::string defaultContentFolder() const { return dataFolder() + "/Downloads"; }
    // Whether a file of the default content folder holds the bytes whole: a
    // finished download is kept in its data file, the content after the
    // file's own header.
    bool holdsDownload(const std::string& bytes) const;
    // The default content folder's files and their sizes, for the failure
    // messages.
    std::string contentListing() const;
    // The program's first download data file in the default content folder,
    // empty when none is.
    std::string downloadDataFile() const;
    std::string catalogueDatabase() const { return dataFolder() + "/.DownloadStatus/content.db"; }
    // A path outside the profile's folders, for files the journey brings.
    std::string outside(const std::string& name) const { return m_dir.file(name); }
    // Gives the profile and everything in it to the user, as whom the
    // program then runs; call it again for files made afterwards.
    void handTo(const OrdinaryUser& user);
    // The user the program runs as; none: the test's own.
    const std::optional<OrdinaryUser>& owner() const { return m_owner; }

private:
    VornTest::TempDir m_dir;
    std::optional<OrdinaryUser> m_owner;
};

} // namespace VornJourney
