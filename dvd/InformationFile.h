#pragma once

#include <new>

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

// Reads the whole opened file and parses it with `model.Set`.
template <class Model>
bool LoadModel(Model& model, CVirtualFileSystem* file)
{
    int length = 0;
    unsigned char* data = ReadWholeFile(file, &length);
    if (!data)
        return false;
    bool ok = model.Set(data, length);
    delete[] data;
    return ok;
}

// Builds the table named by pointer `index` into `table` (further arguments
// go to its Set). True when it was built or is absent.
template <class Table, class... Extra>
bool BuildTable(Table*& table, const unsigned char* data, int length, const int* pointerFields, int pointerCount,
                int index, Extra... extra)
{
    int offset = 0;
    TableLocation location = LocateTable(data, length, pointerFields, pointerCount, index, &offset);
    if (location != TablePresent)
        return location == TableAbsent;
    table = new (std::nothrow) Table;
    return table && table->Set(data + offset, length - offset, extra...);
}

} // namespace DVDInformationFile
