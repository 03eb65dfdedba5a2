/*
 * Writes an item's chapters as numbered audio files together with a playlist that names them.
 * tracks turns the chapters into a list of sizes and openers; extractContentToFolder adds up the
 * sizes, prepares the folder and the progress, then for each track writes the playlist lines and
 * copies the data. The playlist is Windows-1252 text with CRLF line ends, converted from UTF-8 on
 * the way out.
 */
#include "files/ContentExportHelperAudio.h"

#include "item/ContentChapter.h"
#include "item/ContentItem.h"

#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/LineEndingConverter.h>
#include <Poco/Path.h>
#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>
#include <Poco/Windows1252Encoding.h>

namespace Zida {

namespace {

constexpr std::size_t BLOCK_SIZE = 8192;

} // namespace

ContentExportHelperAudio::ContentExportHelperAudio(ContentItem& item)
    : ContentExportHelper(item)
{
}

void ContentExportHelperAudio::exportContentImpl(const std::string& folder)
{
    extractContentToFolder(folder);
}

std::vector<ContentExportHelperAudio::Track> ContentExportHelperAudio::tracks() const
{
    std::vector<Track> list;
    for (std::size_t i = 0; i < item.chapters.size(); ++i) {
        ContentChapter* chapter = item.chapters[i];
        // A length of -1 would become the largest 64-bit number in the cast below and spoil the
        // total.
        if (chapter->length < 0)
            throw Poco::DataException("Chapter with a negative length", chapter->title);
        Track track;
        track.title = chapter->title;
        track.runtime = chapter->runtime;
        track.length = static_cast<std::uint64_t>(chapter->length);
        // The lambda keeps the chapter pointer, so the item's chapters must outlive the list. No
        // data is opened until the track's turn comes.
        track.open = [chapter] { return chapter->open(); };
        list.push_back(track);
    }
    return list;
}

void ContentExportHelperAudio::extractContentToFolder(const std::string& folder)
{
    const std::vector<Track> list = tracks();
    std::uint64_t totalBytes = 0;
    for (const auto& track : list)
        totalBytes += track.length;
    createTargetFolder(folder, totalBytes);
    beginProgress(totalBytes);

    const Poco::Path base = Poco::Path(folder).makeDirectory();
    result = Poco::Path(base, fileNameFromText(Poco::format("000 - %s", item.Title.load())) + ".m3u").toString();
    // Noted before the file is opened, so a cancel at a later point removes the playlist too.
    made.noteFile(result);
    Poco::FileOutputStream file(result, std::ios::out | std::ios::trunc | std::ios::binary);
    Poco::OutputLineEndingConverter playlist(file, Poco::LineEnding::NEWLINE_CRLF);
    playlist << "#EXTM3U\n";

    Poco::UTF8Encoding utf8;
    Poco::Windows1252Encoding windows1252;
    // A character that Windows-1252 lacks becomes a question mark instead of ending the export.
    Poco::TextConverter toPlaylist(utf8, windows1252, '?');
    const auto writeLine = [&](const std::string& text) {
        std::string converted;
        toPlaylist.convert(text, converted);
        playlist << converted << '\n';
    };

    int number = 0;
    for (const auto& track : list) {
        ++number;
        const std::string name = track.title.empty() ? Poco::format("Chapter %d", number) : track.title;
        // An untitled third track gives the text "003 - Chapter 3"; the number keeps tracks of the
        // same title apart.
        const std::string fileName = fileNameFromText(Poco::format("%03d - %s", number, name)) + ".mp3";
        std::unique_ptr<std::istream> in(track.open());
        if (!in)
            throw Poco::FileNotFoundException("Chapter data not available", name);
        writeLine(Poco::format("#EXTINF:%d,%s", track.runtime, name));
        writeLine(fileName);
        playlist.flush();
        if (!copyToFile(*in, track.length, BLOCK_SIZE, folder, Poco::Path(base, fileName).toString()))
            break;
    }
    playlist.flush();
    // The converter writes through to file, so a failed write shows in the state of file.
    if (!file)
        throw Poco::WriteFileException("Playlist could not be written", result);
}

} // namespace Zida
