#pragma once

// The service the journeys' program talks to: the service stand-in on a
// free loopback port, serving the sample library of scripts/run (made once
// in the build folder), with its update document offering the version
// built, so that no update check gets in the way.

#include "support/service/ServiceStandIn.h"

#include <map>
#include <string>

namespace VornJourney {

class FreshProfile;

class JourneyService {
public:
    JourneyService();

    // Whether the sample library could be made (ffmpeg and rsvg-convert
    // are needed); the reason is in the test's output otherwise.
    static bool sampleLibraryMade();
    // A file of the sample library ("Test Pattern.vornmobile").
    static std::string sampleFile(const std::string& name);

    // The project whose download is the sample file ("Test Pattern.vornmobile");
    // the stand-in serves it below "/files/<project>/". Empty when none is.
    std::string projectServing(const std::string& file) const;
    // VORN_CONTENT_URL, VORN_TOKEN_URL and VORN_UPDATE_URL for the program.
    std::map<std::string, std::string> environment() const;
    // Signs the sample user in to the profile as scripts/run does, with
    // vorn-sample-sign-in; returns its output when it failed, else empty.
    std::string signIn(const FreshProfile& profile) const;

    VornTest::ServiceStandIn standIn;
};

} // namespace VornJourney
