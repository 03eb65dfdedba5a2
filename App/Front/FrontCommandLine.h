#pragma once

#include "Front/InstanceHandOver.h"

#include <optional>

// The command lines whose request a start hands to the running instance
// without the toolkit, read as the window program's parser reads them: none
// at all (a plain start), one file (the parameter, or "-f"/"--file" with
// "-a"/"--action"), or one disc path ("-contentdisc"). Every other command
// line (help, the updater's and the toolkit's options, the standalone
// switch, anything unusual) is left to the window program, which reads it
// in full.
class FrontCommandLine {
public:
    // The window program's switch, given alone, with which a start whose
    // request the running instance holds without answering has the user
    // told so, without a library of its own.
    static constexpr char NOT_ANSWERING_SWITCH[] = "instance-not-answering";

    static std::optional<InstanceHandOver::Request> read(int argc, const char* const* argv);
};
