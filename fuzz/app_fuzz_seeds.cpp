// Writes the seed corpora of the application's fuzz targets: small valid
// samples of what each reader takes, with the leading byte that picks it.
// Usage: app_fuzz_seeds <folder>; writes one subfolder per target.
#include "Platform/LocalMessage.h"

#include <Poco/DateTime.h>
#include <Poco/Zip/Compress.h>

#include <wx/ipcbase.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::string_literals;

namespace {

std::string root;

// An existing target folder is fine, but root itself has to exist, since mkdir creates one level
// only. The targets take the leading byte modulo their reader count, so these small values pick a
// reader directly.
void write(const std::string& target, const std::string& name, char reader, const std::string& bytes)
{
    mkdir((root + "/" + target).c_str(), 0755);
    std::ofstream(root + "/" + target + "/" + name, std::ios::binary) << reader << bytes;
}

void viewerSeeds()
{
    const std::string document = "http://127.0.0.1:5359/a1/doc.pdf";
    // The byte after the reader is the document's page count, here 5, so the target accepts page
    // indexes 0 to 4.
    write("app_viewer", "print-range", 0,
          "\x05{\"documentURL\":\"" + document + "\",\"restricted\":true,\"startIndex\":2,\"endIndex\":4}");
    write("app_viewer", "print-all", 0, "\x03{\"documentURL\":\"" + document + "\",\"restricted\":false}");
    const std::vector<std::string> addresses = {"vpreader://close?now", document,
        "http://127.0.0.1:5359/a1/clip.mp4", "http://127.0.0.1:5359/a1/p.html?VPNav=1&VPHasToolbar=0",
        "https://example.com/page.html", "ftp://127.0.0.1/a/notes.txt"};
    for (std::size_t i = 0; i < addresses.size(); ++i)
        write("app_viewer", "address-" + std::to_string(i), 1, addresses[i]);
    // Error code 7, the text, a zero byte, then the address. The s suffix keeps that zero; a plain
    // literal would end there and run text and address together.
    write("app_viewer", "load-error", 2, "\x07Plug-in handled load\0"s + document);
}

std::string message(const std::string& topic, wxIPCFormat format, const std::string& data)
{
    // Goes through the same encoder the target compares its input against, so the seeds have the
    // form it expects.
    Platform::LocalMessage message;
    message.topic = topic;
    message.format = static_cast<std::uint32_t>(format);
    message.data = data;
    return Platform::encodeLocalMessage(message);
}

void messageSeeds()
{
    write("app_messages", "disc", 0, message("ContentDisc", wxIPC_UTF8TEXT, "/media/disc\0"s));
    write("app_messages", "action-utf8", 0, message("LocalFileAction", wxIPC_UTF8TEXT, "play;/home/a/film.vpkg"));
    write("app_messages", "action-text", 0, message("LocalFileAction", wxIPC_TEXT, "export;/home/a/b.vpkg"));
    // Four bytes a character, low byte first: 24 bytes for the six characters of "burn;/", with no
    // terminator.
    const std::string wide = "b\0\0\0u\0\0\0r\0\0\0n\0\0\0;\0\0\0/\0\0\0"s;
    write("app_messages", "action-utf32", 0, message("LocalFileAction", wxIPC_UTF32TEXT, wide));
    // Zero bytes separate the arguments, six here. None follows the last, because the target would
    // read a further, empty argument after it.
    write("app_messages", "command-line", 1, "-contentdisc\0/media/disc\0-a\0burn\0-f\0/home/a/b.vpkg"s);
    write("app_messages", "command-line-file", 1, "-s\0/home/a/film.vpkg"s);
}

std::string archive(const std::string& entry)
{
    std::ostringstream out;
    Poco::Zip::Compress compress(out, true);
    std::istringstream content("installer");
    compress.addFile(content, Poco::DateTime(), entry);
    // Writes the archive's central directory, so the bytes may be taken only after it.
    compress.close();
    return out.str();
}

void fileSeeds()
{
    write("app_files", "settings", 0, "Window=1\n[ContentList]\nSortOrder=2\nFolder=/home/a/Vorn\\ Content\n");
    write("app_files", "marker", 1, "/home/a/.local/share/vornplayer/Crash Reports/vornplayer_1_2.crash\n");
    // In a mount table \040 is a space in octal, so the first mount point is "/media/a disc".
    write("app_files", "mounts", 2,
          "/dev/sdb1 /media/a\\040disc vfat rw 0 0\nproc /proc proc rw 0 0\n/dev/sr0 /mnt/dvd udf ro 0 0\n");
    write("app_files", "installer", 3, archive("SETUP.PKG"));
    write("app_files", "no-installer", 3, archive("readme.txt"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: app_fuzz_seeds <folder>\n";
        return 2;
    }
    root = argv[1];
    viewerSeeds();
    messageSeeds();
    fileSeeds();
    return 0;
}
