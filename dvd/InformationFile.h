#pragma once

class CVirtualFileSystem;

// Helpers shared by the video manager and title set loaders.
namespace DVDInformationFile {

const int kSectorSize = 2048;
// The largest information file read; larger ones are not loaded.
const int kMaxFileSize = 4 * 1024 * 1024;

enum TableLocation { TableBroken = -1, TableAbsent = 0, TablePresent = 1 };

// Decides whether the table named by the sector pointer at byte
// `pointerFields[index]` is built. The pointers are read in list order with
// the file's end as a last bound; a table is skipped when a later pointer or
// the file's end equals its start and none is smaller. A table that starts
// past the file's end is broken. On TablePresent `tableOffset` receives the
// table's byte offset.
TableLocation LocateTable(const unsigned char* data, int length, const int* pointerFields, int pointerCount,
                          int index, int* tableOffset);

// Reads the whole opened file (1 byte to 4 MiB) into a new buffer that the
// caller deletes with delete[]; null when it cannot.
unsigned char* ReadWholeFile(CVirtualFileSystem* file, int* length);

} // namespace DVDInformationFile
