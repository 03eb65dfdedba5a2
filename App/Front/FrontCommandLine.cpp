/*
 * Turns an argument list into one Request and gives up with nullopt at the first argument that
 * does not fit, so the caller can pass the whole line on unread. The second half turns a failed
 * outcome into a value and that value into text and back, because it travels to another process as
 * an option.
 */
#include "Front/FrontCommandLine.h"

#include <string>
#include <utility>

namespace {

using Request = InstanceHandOver::Request;

// One value, given at most once and, unless the options have ended, not
// looking like an option.
bool take(std::optional<std::string>& slot, const std::string& value, bool optionsEnded = false)
{
    // A repeated option fails on the filled slot. "-x.mp3" is refused as a value, yet accepted as
    // the parameter after "--".
    if (slot || value.empty() || (value[0] == '-' && !optionsEnded))
        return false;
    slot = value;
    return true;
}

} // namespace

std::optional<Request> FrontCommandLine::read(int argc, const char* const* argv)
{
    std::optional<std::string> disc;
    std::optional<std::string> file;
    std::optional<std::string> action;
    std::optional<std::string> parameter;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option's value is the next argument.
        const auto takeNext = [&](std::optional<std::string>& slot) { return i + 1 < argc && take(slot, argv[++i]); };
        bool taken = false;
        // After "--" the option branches below are out of reach, so even "--file" is then a plain
        // parameter.
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            taken = take(parameter, argument, optionsEnded);
        } else if (argument == "--") {
            optionsEnded = taken = true;
        } else if (argument == "-contentdisc") {
            taken = takeNext(disc);
        } else if (argument == "-f" || argument == "--file") {
            taken = takeNext(file);
        } else if (argument == "-a" || argument == "--action") {
            taken = takeNext(action);
        } else if (argument.rfind("--file=", 0) == 0) {
            // Seven is the length of "--file=": "--file=a.mp3" leaves "a.mp3", and "--file="
            // leaves an empty text that take refuses.
            taken = take(file, argument.substr(7));
        } else if (argument.rfind("--action=", 0) == 0) {
            taken = take(action, argument.substr(9));
        }
        if (!taken)
            return std::nullopt;
    }
    if (file && parameter)
        return std::nullopt;
    if (file)
        parameter = file;

    Request request;
    if (disc && (parameter || action))
        return std::nullopt;
    if (disc) {
        request.kind = Request::Kind::ContentDisc;
        request.path = *disc;
    } else if (parameter) {
        request.kind = Request::Kind::LocalFileAction;
        request.action = action.value_or("play");
        request.path = *parameter;
    } else if (action || optionsEnded) {
        // An action without a file, or a bare "--", asks for nothing definite. Only a line without
        // arguments gets past this chain with the kind None.
        return std::nullopt;
    }
    return request;
}

std::optional<FrontCommandLine::Unanswered> FrontCommandLine::unanswered(InstanceHandOver::Outcome outcome,
                                                                         const Request& request)
{
    using Outcome = InstanceHandOver::Outcome;
    // The remaining outcomes either need no message or leave the start to the window program with
    // its own arguments.
    if (outcome != Outcome::NoAnswer && outcome != Outcome::NotReached)
        return std::nullopt;
    if (request.kind == Request::Kind::None)
        return Unanswered::NothingAsked;
    return outcome == Outcome::NoAnswer ? Unanswered::RequestHeld : Unanswered::RequestNotHandedOver;
}

namespace {

// Both lookups read this one table, so a value and its name cannot drift apart.
constexpr std::pair<FrontCommandLine::Unanswered, const char*> unansweredValues[] = {
    {FrontCommandLine::Unanswered::RequestHeld, "held"},
    {FrontCommandLine::Unanswered::RequestNotHandedOver, "not-handed-over"},
    {FrontCommandLine::Unanswered::NothingAsked, "nothing-asked"},
};

} // namespace

std::string FrontCommandLine::valueOf(Unanswered unanswered)
{
    for (const auto& [value, name] : unansweredValues)
        if (value == unanswered)
            return name;
    return {};
}

std::optional<FrontCommandLine::Unanswered> FrontCommandLine::unansweredNamed(const std::string& name)
{
    for (const auto& [value, valueName] : unansweredValues)
        if (name == valueName)
            return value;
    return std::nullopt;
}
