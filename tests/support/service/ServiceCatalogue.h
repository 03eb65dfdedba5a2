#pragma once

#include "support/service/ServiceAccount.h"

#include <string>

namespace VornTest {

// Adds the items of a catalogue file to the account: real content files
// that the stand-in then lists, downloads and pictures. The file is JSON:
//
//   {"items": [{"title": "A film", "contentType": "vornDVD_HD",
//               "fileType": "lutMovieHD", "file": "film.vornmobile",
//               "picture": "film.png", "description": "...", "year": 2024,
//               "people": [{"Type": "Directors", "Name": "..."}],
//               "chapters": [{"Name": "Opening", "Runtime": 4000}]}]}
//
// "file" and "picture" are relative to the catalogue file's folder;
// "picture", "description", "year", "people" and "chapters" may be left
// out. Every record is marked as changed now, so a client that loaded the
// catalogue before loads it again, with the addresses of this run.
// Throws Poco::Exception when the file cannot be read or lacks a required
// value, or a content file is missing.
void addCatalogue(ServiceAccount& account, const std::string& catalogueFile, const std::string& rootURL);

} // namespace VornTest
