#pragma once

// The sample library of scripts/run, made by scripts/sample/make-library in
// the build folder (once; callers that start together wait for the first).

#include <string>

namespace VornTest {

// Whether the tools that make the library's media are installed.
bool sampleToolsInstalled();

// Makes the library unless it is there already; false when making fails.
bool makeSampleLibrary();

// The folder that holds the library.
std::string sampleLibraryFolder();

} // namespace VornTest
