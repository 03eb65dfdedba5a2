/*
 * Looks for the tools and makes the library through shell commands, where only exit status zero
 * counts as success.
 */
#include "support/SampleLibrary.h"

#include <cstdlib>

namespace VornTest {

bool sampleToolsInstalled()
{
    return std::system("command -v ffmpeg >/dev/null && command -v rsvg-convert >/dev/null") == 0;
}

bool makeSampleLibrary()
{
    // Quoted, so that a path with blanks stays one argument.
    const std::string command = std::string("'") + VORN_MAKE_LIBRARY + "' '" + VORN_SAMPLE_LIBRARY + "' '"
        + VORN_SAMPLE_DVD + "' >/dev/null";
    return std::system(command.c_str()) == 0;
}

std::string sampleLibraryFolder()
{
    return VORN_SAMPLE_LIBRARY;
}

} // namespace VornTest
