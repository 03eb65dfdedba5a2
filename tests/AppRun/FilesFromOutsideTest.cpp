// Files that reach the running application from outside and cannot be
// content, named on the command line or handed over by a second start: each
// is named to the user with what is wrong with it, in the window that lists
// such files, and none becomes an item.

#include "AppRun.h"

#include "Frames/RefusedFilesDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <random>
#include <string>
#include <vector>

namespace {

using VornTest::AppRun;

enum class Bytes { None, Empty, Random, Folder };

struct BadFile {
    const char* name;
    Bytes bytes;
    const char* fault;
};

void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

const char* const damaged = "the file is damaged or not content of its type";

// Puts the file in the run's folder as the case has it; returns its path.
std::string make(const AppRun& run, const BadFile& file)
{
    const std::string path = run.dir.file(std::string("outside/") + file.name);
    Poco::File(run.dir.file("outside")).createDirectories();
    switch (file.bytes) {
    case Bytes::None:
        break;
    case Bytes::Empty:
        run.dir.write(std::string("outside/") + file.name, "");
        break;
    case Bytes::Random: {
        std::mt19937 generator(7);
        std::string noise(4096, '\0');
        for (char& byte : noise)
            byte = static_cast<char>(generator());
        run.dir.write(std::string("outside/") + file.name, noise);
        break;
    }
    case Bytes::Folder:
        Poco::File(path).createDirectories();
        break;
    }
    return path;
}

// The file's line in the window of refused files.
std::string complaint(const std::string& path, const BadFile& file)
{
    return path + ": " + file.fault + ".";
}

// What the window of refused files lists; empty while none is shown.
std::string refusedFiles()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<RefusedFilesDialog*>(window) == nullptr || !window->IsShown())
            continue;
        for (wxWindow* child : window->GetChildren()) {
            if (auto* list = dynamic_cast<wxTextCtrl*>(child))
                return list->GetValue().utf8_string();
        }
    }
    return std::string();
}

bool tells(const std::string& line)
{
    return refusedFiles().find(line) != std::string::npos;
}

TEST(FilesFromOutside, BadFilesHandedOverByASecondStartAreNamedWithTheirFaultAndNeverBecomeItems)
{
    const BadFile files[] = {
        {"missing.vorndvd", Bytes::None, "the file does not exist"},
        {"empty.vorndvd", Bytes::Empty, "the file is empty"},
        {"random.vorndvd", Bytes::Random, damaged},
        {"random.vornmobile", Bytes::Random, damaged},
        {"random.vornaudio", Bytes::Random, damaged},
        {"random.vornpackage", Bytes::Random, damaged},
        {"random.epub", Bytes::Random, damaged},
        {"random.vornvr", Bytes::Random, damaged},
        {"adir", Bytes::Folder, "it is a folder, not a file"},
        {"rand", Bytes::Random, "files of this type are not supported"},
        {"disc.vrxi", Bytes::Random, "files of this type are not supported"},
    };
    AppRun run;
    run.setUnreachableService();
    ASSERT_TRUE(run.start());
    // The library is ready: a file handed over now is looked at at once.
    ASSERT_TRUE(run.runUntil([&] { return run.frame() != nullptr && run.frame()->IsEnabled(); }));
    Zida::ContentManager& manager = run.app().m_contentManager;

    for (const BadFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = make(run, file);
        EXPECT_EQ(0, run.runSecondInstance({path}));
        EXPECT_TRUE(run.runUntil([&] { return tells(complaint(path, file)); }, 30)) << refusedFiles();
    }
    ASSERT_TRUE(run.runQueuedEvents());
    for (const BadFile& file : files)
        EXPECT_EQ(nullptr, manager.findItem(run.dir.file(std::string("outside/") + file.name))) << file.name;
    EXPECT_TRUE(run.quit());
}

class FileOnTheCommandLine : public ::testing::TestWithParam<BadFile> {};

TEST_P(FileOnTheCommandLine, IsNamedWithItsFaultOnceTheLibraryIsReadyAndBecomesNoItem)
{
    AppRun run;
    run.setUnreachableService();
    const std::string path = make(run, GetParam());
    run.setArguments({path});
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.runUntil([&] { return tells(complaint(path, GetParam())); }, 30)) << refusedFiles();
    ASSERT_TRUE(run.runQueuedEvents());
    EXPECT_EQ(nullptr, run.app().m_contentManager.findItem(path));
    EXPECT_TRUE(run.quit());
}

INSTANTIATE_TEST_SUITE_P(DVDs, FileOnTheCommandLine, ::testing::Values(
    BadFile{"missing.vorndvd", Bytes::None, "the file does not exist"},
    BadFile{"empty.vorndvd", Bytes::Empty, "the file is empty"},
    BadFile{"random.vorndvd", Bytes::Random, damaged}));

} // namespace
