/*
 * Prepares a virtual MP4 from a DVD package and serves it through the CInfoFile reader. A package
 * has to be opened first; the cells then come from a navigation machine in PlayThisItem or from a
 * title number in ConvertTitle. PlayThisItem goes on to SetParameter itself, whereas after
 * ConvertTitle the caller must call it before reading. Failures while choosing or laying out cells
 * leave their reason in m_lastError.
 */
#include "dvd/VornToMP4.h"

#include "dvd/ByteOrder.h"
#include "dvd/Navigation.h"
#include "dvd/SelectVideo.h"
#include "dvd/ZIPFile.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

const int kPaletteSize = 64;
// Within a title set's audio attributes: the language code and its extension.
const int kAudioLanguageField = 2;
const int kAudioExtensionField = 5;

} // namespace

CVornToMP4::CVornToMP4()
    : m_isTitle(true), m_package(nullptr), m_packageBorrowed(false), m_is169(false), m_audioStreamCount(0),
      m_cellCount(0), m_titleSet(0), m_titleCount(0), m_currentTitle(0), m_lastError("")
{
    // A language of -1 marks a stream as unavailable, which is what GetAudioInformation tests for.
    for (int i = 0; i < kMaxAudioStreams; ++i)
        m_audio[i].language = m_audio[i].format = -1;
    memset(m_cells, 0, sizeof(m_cells));
}

CVornToMP4::~CVornToMP4()
{
    // The reader's files refer to the package: close them first.
    m_reader.CloseFile();
    ReleasePackage();
}

// Deletes a package that this object created and merely forgets a borrowed one. Callers close the
// reader first, because its files refer to the package.
void CVornToMP4::ReleasePackage()
{
    if (!m_packageBorrowed)
        delete m_package;
    m_package = nullptr;
    m_packageBorrowed = false;
}

// The old package is given up before the new one is tried, so a failed open does not fall back to
// it. The new object is kept even then, and a later ReleasePackage deletes it.
bool CVornToMP4::OpenVornFile(std::istream* stream)
{
    m_reader.CloseFile();
    ReleasePackage();
    m_package = new CZIPFile();
    return m_package->OpenFile(stream);
}

bool CVornToMP4::OpenVornFile(char* path)
{
    m_reader.CloseFile();
    ReleasePackage();
    m_package = new CZIPFile();
    return m_package->OpenFile(path);
}

// Null is refused before anything is closed, so the package already open stays usable. The caller
// keeps ownership of a borrowed package and must keep it alive until another one replaces it or
// this object is destroyed.
bool CVornToMP4::OpenVornFile(CZIPFile* package)
{
    if (!package)
        return false;
    m_reader.CloseFile();
    ReleasePackage();
    m_package = package;
    m_packageBorrowed = true;
    return true;
}

// Gathers the cells, the audio list and the palette from the machine before calling SetParameter,
// which passes m_audio and m_cells on to the reader.
bool CVornToMP4::PlayThisItem(CSelectVideo* machine, bool useMachineAudio)
{
    if (!machine) {
        m_lastError = "No navigation machine chose the cells.";
        return false;
    }
    // The machine appends to the cells it is given: a fresh choice starts empty.
    m_cellCount = 0;
    int audio = 0;
    int subpicture = 0;
    int stillTime = 0;
    machine->SelectVideoToPlay(&m_titleSet, m_cells, &m_cellCount, &m_is169, &m_isTitle, &audio, &subpicture,
                               &stillTime);
    // SetParameter and GetUniqueVideoParams use this count to walk m_cells, so one outside the
    // array is reset to 0 before the call fails.
    if (m_cellCount < 0 || m_cellCount > kMaxCells) {
        m_cellCount = 0;
        m_lastError = "The navigation machine chose an impossible number of cells.";
        return false;
    }
    if (!useMachineAudio)
        audio = 0;

    m_audioStreamCount = 0;
    for (int i = 0; i < kMaxAudioStreams; ++i)
        m_audio[i].language = m_audio[i].format = -1;
    int language = -1;
    int format = -1;
    // The first refusal ends the list. With streams 0 and 1 answered and 2 refused, the count is 2
    // and the remaining slots keep their -1.
    while (m_audioStreamCount < kMaxAudioStreams
           && machine->GetAudioInformation(m_audioStreamCount, &language, &format)) {
        m_audio[m_audioStreamCount].language = language;
        m_audio[m_audioStreamCount].format = format;
        ++m_audioStreamCount;
    }

    unsigned char palette[kPaletteSize];
    // Gives SetSubpicInfo defined bytes for any part of the palette that GetPalette leaves
    // unwritten.
    memset(palette, 0, sizeof(palette));
    machine->GetPalette(palette);
    m_reader.SetSubpicInfo(machine->IsPAL(), palette);

    m_titleCount = m_currentTitle = kUnknownTitle;
    return SetParameter(audio, 0, stillTime);
}

// Uses a navigation object for the length of the call to turn a title number into cells and audio
// attributes. It lays out nothing itself; SetParameter does that with the members filled here.
bool CVornToMP4::ConvertTitle(int title, int angle)
{
    if (!m_package) {
        m_lastError = "No DVD package is open.";
        return false;
    }
    CNavigation* navigation = new CNavigation(m_package);
    bool opened = title >= 1
        ? navigation->OpenTitle(title, angle, &m_titleSet, m_cells, &m_cellCount, &m_is169)
        : navigation->OpenMainTitle(angle, &m_titleSet, m_cells, &m_cellCount, &m_is169);
    if (!opened) {
        delete navigation;
        m_lastError = "The title was not found in the DVD package.";
        return false;
    }

    m_audioStreamCount = navigation->GetAudioStreamCount();
    // Covers the slots past the stream count too, so values from an earlier title do not survive
    // in them.
    for (int i = 0; i < kMaxAudioStreams; ++i) {
        const unsigned char* attributes = navigation->GetAudioAttributes(i);
        const bool available = attributes && navigation->IsAudioAvailable(i);
        // The two language bytes are read low byte first, so the letters en (0x65, 0x6E) become
        // 0x6E65.
        m_audio[i].language = available ? (int)DVDBytes::LE16(attributes + kAudioLanguageField) : -1;
        m_audio[i].format = available ? attributes[kAudioExtensionField] : -1;
    }
    m_titleCount = navigation->GetTitleCount();
    m_currentTitle = navigation->GetCurrentTitle();
    // What is needed has been copied into members by now; the attribute pointers are not used
    // after this.
    delete navigation;
    return true;
}

// Opens the stream information file, adds the chosen cells in playing order and finalizes the
// layout. The cell list and title set must already be in the members, from PlayThisItem or
// ConvertTitle.
bool CVornToMP4::SetParameter(int audio, int subpicture, int stillTime)
{
    if (!m_package) {
        m_lastError = "No DVD package is open.";
        return false;
    }
    char name[32];
    // Title set 0 selects the manager's file. Title set 3 gives VTS_03_1.ASI for a title and
    // VTS_03_0.ASI otherwise. The backslash matches the separator under which CZIPFile keeps entry
    // names.
    if (m_titleSet == 0)
        snprintf(name, sizeof(name), "AV_TS\\VIDEO_TS.ASI");
    else
        snprintf(name, sizeof(name), "AV_TS\\VTS_%02d_%d.ASI", m_titleSet, m_isTitle ? 1 : 0);
    if (!m_reader.OpenFile(m_package, name, audio, subpicture)) {
        // The reader's pointer is kept, not a copy of its text.
        m_lastError = m_reader.GetLastError();
        return false;
    }
    m_reader.SetAudioInformation(m_audio);
    m_reader.SetStillTime(stillTime);
    int added = 0;
    for (int i = 0; i < m_cellCount; ++i) {
        const _CellIdentifier& cell = m_cells[i];
        // A cell without stream information has nothing to show and stays
        // out. One that is there but damaged, or that would carry the file
        // past 4 GiB, fails the title: leaving it out would pass off a cut
        // title as the whole.
        if (!m_reader.FindCell(cell.vob, cell.cell))
            continue;
        if (!m_reader.AddCell(cell.vob, cell.cell, cell.chapterStart)) {
            m_lastError = m_reader.GetLastError();
            return false;
        }
        ++added;
    }
    // Without a single cell (no stream information at all, or none for the
    // chosen cells) the movie would be empty: say so instead.
    if (added == 0) {
        m_lastError = "None of the chosen cells has stream information in the DVD package.";
        return false;
    }
    // A title the 32-bit virtual file cannot hold must fail here: the
    // player would otherwise be handed wrong bytes past 4 GiB.
    if (!m_reader.Finalize(m_is169)) {
        m_lastError = m_reader.GetLastError();
        return false;
    }
    // Success clears the message of an earlier failure.
    m_lastError = "";
    return true;
}

const char* CVornToMP4::GetLastError() const { return m_lastError; }

bool CVornToMP4::Is169() { return m_is169; }

int CVornToMP4::GetTitleCount() { return m_titleCount; }

int CVornToMP4::GetCurrentTitle() { return m_currentTitle; }

int CVornToMP4::GetNumberOfAudioStreams() { return m_audioStreamCount; }

// A bad index or null pointer leaves the outputs untouched. A listed but unavailable stream still
// has its stored values written, and the result is false.
bool CVornToMP4::GetAudioInformation(int index, int* language, int* format)
{
    if (index < 0 || index >= m_audioStreamCount || index >= kMaxAudioStreams || !language || !format)
        return false;
    *language = m_audio[index].language;
    *format = m_audio[index].format;
    return *language >= 0;
}

int CVornToMP4::GetFileLen() { return (int)m_reader.FileLen(); }

int CVornToMP4::Read(unsigned char* buffer, unsigned int offset, int count)
{
    // Rejecting negative counts here matters because the cast below would turn -1 into 4294967295.
    if (count <= 0)
        return 0;
    return (int)m_reader.Read(buffer, offset, (unsigned)count);
}

void CVornToMP4::GetHeaderSizes(int& prefix, int& movie, int& movieEnd, int& padding)
{
    m_reader.GetHeaderSizes(prefix, movie, movieEnd, padding);
}

unsigned CVornToMP4::GetAvgFrameDuration() { return m_reader.GetAvgFrameDuration(); }

unsigned CVornToMP4::GetNumFrames() { return m_reader.GetNumFrames(); }

CSubpictureDecoder* CVornToMP4::GetSubpictureAfterTime(int stream, unsigned int time)
{
    return m_reader.GetSubpictureAfterTime(stream, time);
}

// Writes the three numbers as text without separators, then the cells as raw memory. With default
// formatting, title set 1, the title flag and 12 cells begin with 1112. The cell bytes follow the
// memory layout of _CellIdentifier, so changing that struct changes the result.
void CVornToMP4::GetUniqueVideoParams(std::ostream& out)
{
    out << m_titleSet << (m_isTitle ? 1 : 0) << m_cellCount;
    out.write(reinterpret_cast<const char*>(m_cells), (std::streamsize)(sizeof(_CellIdentifier) * m_cellCount));
}
