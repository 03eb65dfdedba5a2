#pragma once

#include "Front/InstanceHandOver.h"

#include <optional>
#include <string>

// The command lines whose request a start hands to the running instance
// without the toolkit, read as the window program's parser reads them: none
// at all (a plain start), one file (the parameter, or "-f"/"--file" with
// "-a"/"--action"), or one disc path ("-contentdisc"). Every other command
// line (help, the updater's and the toolkit's options, the standalone
// switch, anything unusual) is left to the window program, which reads it
// in full.
class FrontCommandLine {
public:
    // The window program's option, given alone, with which a start that the
    // running instance does not answer has the user told so, without a
    // library of its own; its value says what became of the request.
    static constexpr char NOT_ANSWERING_OPTION[] = "instance-not-answering";
    enum class Unanswered {
        RequestHeld,       // the instance holds it and takes it up once it runs again
        RequestNotHandedOver, // it never reached the instance
        NothingAsked       // a plain start
    };
    // What to tell of a start's outcome; none for an outcome that has
    // nothing to tell.
    static std::optional<Unanswered> unanswered(InstanceHandOver::Outcome outcome,
                                                const InstanceHandOver::Request& request);
    // The option's value for each, and back; none for a value that names none.
    static std::string valueOf(Unanswered unanswered);
    static std::optional<Unanswered> unansweredNamed(const std::string& value);

    static std::optional<InstanceHandOver::Request> read(int argc, const char* const* argv);
};
