// The command lines the front program hands over itself, read as the window
// program's parser reads them, and those it leaves to the window program.

#include "Front/FrontCommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = InstanceHandOver::Request::Kind;

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits only.
struct CommandLine {
    const char* name;
    std::vector<const char*> arguments;
    // Nothing when the window program must read the command line.
    std::optional<InstanceHandOver::Request> request;
};

// Puts a program name in front, as main would receive it, so the first real argument has index 1.
// The array has no closing null pointer; its end is given by the count alone.
std::optional<InstanceHandOver::Request> read(const std::vector<const char*>& arguments)
{
    std::vector<const char*> argv{"VornPlayer"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return FrontCommandLine::read(static_cast<int>(argv.size()), argv.data());
}

class FrontCommandLineTest : public testing::TestWithParam<CommandLine> {};

TEST_P(FrontCommandLineTest, ReadsWhatItHandsOverAndLeavesTheRest)
{
    const CommandLine& line = GetParam();
    const std::optional<InstanceHandOver::Request> request = read(line.arguments);
    // Once both sides agree on whether there is a request, one check is enough before both are
    // read.
    ASSERT_EQ(line.request.has_value(), request.has_value());
    if (!request)
        return;
    EXPECT_EQ(line.request->kind, request->kind);
    EXPECT_EQ(line.request->action, request->action);
    EXPECT_EQ(line.request->path, request->path);
}

// An empty command line is still handed over, as a default request, while a lone "--" is not. The
// action falls back to "play" for a file and stays empty for a disc. After "--" a name may begin
// with a dash, and a semicolon in a name is kept.
const CommandLine commandLines[] = {
    {"Plain", {}, InstanceHandOver::Request{}},
    {"File", {"/films/a b.mp4"}, InstanceHandOver::Request{Kind::LocalFileAction, "play", "/films/a b.mp4"}},
    {"FileOption", {"-f", "a.mp4"}, InstanceHandOver::Request{Kind::LocalFileAction, "play", "a.mp4"}},
    {"LongFileWithAction", {"--file=a.mp4", "--action", "export"},
     InstanceHandOver::Request{Kind::LocalFileAction, "export", "a.mp4"}},
    {"ActionBeforeFile", {"-a", "burn", "a;b.mp4"}, InstanceHandOver::Request{Kind::LocalFileAction, "burn", "a;b.mp4"}},
    {"FileAfterOptionsEnd", {"--", "-a.mp4"}, InstanceHandOver::Request{Kind::LocalFileAction, "play", "-a.mp4"}},
    {"Disc", {"-contentdisc", "/media/disc"}, InstanceHandOver::Request{Kind::ContentDisc, "", "/media/disc"}},
    {"DiscAndFile", {"-contentdisc", "/media/disc", "a.mp4"}, std::nullopt},
    {"TwoFiles", {"a.mp4", "b.mp4"}, std::nullopt},
    {"FileOptionAndParameter", {"-f", "a.mp4", "b.mp4"}, std::nullopt},
    {"ActionWithoutFile", {"-a", "export"}, std::nullopt},
    {"EmptyAction", {"-a", "", "a.mp4"}, std::nullopt},
    {"MissingValue", {"-f"}, std::nullopt},
    {"OptionAsValue", {"-f", "-s"}, std::nullopt},
    {"Standalone", {"-s", "a.mp4"}, std::nullopt},
    {"UpdateRestart", {"-sur"}, std::nullopt},
    {"UpdateSettings", {"--softwareupdate", "SoftwareUpdate.xml"}, std::nullopt},
    {"Help", {"--help"}, std::nullopt},
    {"ToolkitOption", {"--display", ":1", "a.mp4"}, std::nullopt},
    {"OnlyOptionsEnd", {"--"}, std::nullopt},
};

// Uses the row's name instead of a running number, so a failure names its command line.
INSTANTIATE_TEST_SUITE_P(FrontCommandLine, FrontCommandLineTest, testing::ValuesIn(commandLines),
                         [](const testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

} // namespace
