#pragma once

#include <string>

namespace Zida {

class ZipArchive;

// The installer entry at the top of a software archive: the first of
// setup, install, autorun, start and update with the extension ".pkg"
// (letter case ignored), named as stored; empty when there is none.
std::string findInstallerEntryName(const ZipArchive& archive);

} // namespace Zida
