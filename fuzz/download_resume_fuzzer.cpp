// libFuzzer target: a download's data file as found on disk (and the
// journal of its chunk table beside it), loaded the way an unfinished
// download is re-attached. Input: two bytes of journal length (0xFFFF: no
// journal), the journal, then the data file. Besides sanitizer reports,
// resume information that does not read back as itself once written
// again is a finding.
#include "FuzzSupport.h"

#include "files/Download.h"
#include "files/DownloadResumeInfo.h"
#include "net/URI.h"

#include <Poco/Exception.h>
#include <Poco/FileStream.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void write(const std::string& path, const std::string& bytes)
{
    Poco::FileOutputStream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void roundTrip(const std::string& file, const std::string& journal, bool withJournal)
{
    Zida::DownloadResumeInfo info;
    try {
        std::istringstream in(file);
        info = Zida::DownloadResumeInfo::read(in, file.size());
        if (withJournal)
            info.applyJournal(journal);
    } catch (const Poco::Exception&) {
        return;
    }
    const std::string encoded = info.encode();
    std::istringstream again(encoded);
    if (Zida::DownloadResumeInfo::read(again, encoded.size()).encode() != encoded)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t journalLength = data[0] | (std::size_t(data[1]) << 8);
    const bool withJournal = journalLength != 0xFFFF && journalLength <= size - 2;
    const std::size_t fileStart = 2 + (withJournal ? journalLength : 0);
    const std::string journal(reinterpret_cast<const char*>(data) + 2, withJournal ? journalLength : 0);
    const std::string file(reinterpret_cast<const char*>(data) + fileStart, size - fileStart);
    roundTrip(file, journal, withJournal);

    const std::string content = fuzzFolder() + "/item.zip";
    const std::string dataFile = content + "." + Zida::Download::CACHE_FILE_EXT;
    write(dataFile, file);
    const std::string journalFile = dataFile + ".table";
    if (withJournal)
        write(journalFile, journal);
    else
        std::remove(journalFile.c_str());
    try {
        Zida::Download download(Zida::URI(), content, "fuzz");
        download.getLoadedSize();
        download.getStatus();
    } catch (const Poco::Exception&) {
    }
    return 0;
}
