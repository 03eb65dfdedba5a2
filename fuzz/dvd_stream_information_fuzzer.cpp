// Opens arbitrary bytes as the stream-information file of a package whose
// sample file is a fixed pattern, adds the cells the records name, and reads
// the virtual file and a sub-picture unit.
#include "DvdPackage.h"

#include "dvd/InfoFile.h"
#include "dvd/SubpictureDecoder.h"
#include "dvd/ZIPFile.h"

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

unsigned le32(const uint8_t* p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
}

const std::string& samples()
{
    static const std::string pattern = [] {
        std::string bytes(32 * 1024, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) >> 3);
        return bytes;
    }();
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string info(reinterpret_cast<const char*>(data), size);
    std::istringstream package(
        Mp4Test::zipStored({{"AV_TS/VTS_01_1.ASI", info}, {"AV_TS/VTS_01_1.XVO", samples()}}));
    CZIPFile zip;
    if (!zip.OpenFile(&package))
        return 0;
    std::unique_ptr<CInfoFile> reader(new CInfoFile());
    char name[] = "AV_TS\\VTS_01_1.ASI";
    reader->OpenFile(&zip, name, 0, 0);
    // The keys of the first two records, as far as the bytes name them.
    if (size >= 16)
        reader->AddCell(int(le32(data + 8)), int(le32(data + 12)), true);
    const unsigned second = size >= 8 ? le32(data + 4) : 0;
    if (second < size && size - second >= 16)
        reader->AddCell(int(le32(data + second + 8)), int(le32(data + second + 12)), false);
    reader->SetStillTime(size % 300);
    if (!reader->Finalize(size % 2 == 0))
        return 0;
    std::vector<unsigned char> buffer(70000);
    const unsigned length = reader->FileLen();
    const unsigned offsets[4] = {0, length / 3, length / 2, length > 10 ? length - 10 : 0};
    for (unsigned offset : offsets)
        reader->Read(buffer.data(), offset, unsigned(buffer.size()));
    reader->GetAvgFrameDuration();
    // The sub-picture unit at a time the input picks is looked up and read;
    // decoding it is dvd_subpicture_fuzzer's part. Drawing it here cleared
    // a whole picture (1.7 MB) per input, most of this target's work.
    const unsigned ms = size >= 20 ? le32(data + 16) % 10000 : 0;
    std::unique_ptr<CSubpictureDecoder> decoder(reader->GetSubpictureAfterTime(0, ms));
    if (decoder)
        decoder->GetNextEventTimestamp();
    return 0;
}
