#pragma once

#include "dvd/SelectVideo.h"
#include "dvd/VTSM.h"

#include <cstddef>

class CPGCI;
class CVTSI;
class CVirtualFileSystem;
class CZIPFile;
class NavigationInfo;

// Where navigation stands; saved with the registers as one block.
struct _DVDNavigationPosition {
    int domain;        // 0 first play, 1 title, 2 title set menu, 3 video manager menu
    int menu;          // 0 in the title domain, not 0 in a menu and after reaching the first play
    int titleSet;      // 0 for the video manager
    int title;
    int vtsTitle;      // title number within the title set
    int pgcn;
    int pgn;
    int cell;
    int spare;
    int listState;     // 0 pre-commands, 1 cells, 2 post-commands
    int commandIndex;  // the next command of the running list
};

// The register file and the position, 140 bytes, saved and restored as one.
struct _DVDRegisterBlock {
    unsigned short gprm[24];
    unsigned short sprm[24];
    _DVDNavigationPosition position;
};

// One navigation command, 8 bytes as stored.
struct _C_CMD {
    unsigned char bytes[8];
};

// One menu button (32 bytes): its rectangle in picture pixels, the colour
// words of the navigation pack (4-byte entries read big-endian: palette
// indexes in bits 16-31, contrasts in bits 0-15) and the neighbour buttons.
struct _DVDLOGBTN {
    int x_start;
    int y_start;
    int x_end;
    int y_end;
    int reserved;
    unsigned int select_color;
    unsigned int action_color;
    unsigned char up;
    unsigned char down;
    unsigned char left;
    unsigned char right;
};

// One 18-byte button record of a navigation pack, as stored.
struct btni_t {
    unsigned char bytes[18];
};

// A navigation pack: the 2048-byte sector image whose presentation control
// information holds the highlight and the buttons of a menu.
struct pci_t {
    unsigned char pack[2048];
};

// The resume block, 1416 bytes in host byte order: the state as it was when
// the last navigation step began, so that the step can be repeated.
struct _DVDResumeBlock {
    int version;               // 1
    int reserved1;
    long long size;            // 1416
    _DVDRegisterBlock registers;
    _DVDLOGBTN buttons[30];
    _C_CMD buttonCommands[36];
    int argument;              // of the last navigation step
    int playbackTime;          // ms, when the block was taken
    int reserved2;
};

static_assert(sizeof(_C_CMD) == 8, "a navigation command is 8 bytes");
static_assert(sizeof(_DVDLOGBTN) == 32, "a button record is 32 bytes");
static_assert(sizeof(btni_t) == 18, "a pack's button record is 18 bytes");
static_assert(sizeof(_DVDResumeBlock) == 1416, "the resume block is 1416 bytes");
static_assert(offsetof(_DVDResumeBlock, registers) == 16 && offsetof(_DVDResumeBlock, buttons) == 156 &&
                  offsetof(_DVDResumeBlock, buttonCommands) == 1116 && offsetof(_DVDResumeBlock, argument) == 1404 &&
                  offsetof(_DVDResumeBlock, playbackTime) == 1408,
              "the resume block's fields lie at their stored offsets");

// The DVD-Video navigation machine: its registers and position, the execution
// of the 8-byte navigation commands over the loaded IFO model, the playback
// flow that turns program chains into cells to show, and the menu buttons,
// streams and picture of the shown domain.
class CDVDEmulator : public CSelectVideo {
public:
    static constexpr int kRegisterCount = 24;
    static constexpr int kMaxTitleSets = 99;
    static constexpr int kMaxButtons = 30;
    static constexpr int kButtonCommands = 36;
    static constexpr int kResumeDataSize = 1416;
    static constexpr int kResumeVersion = 1;
    static constexpr int kInfiniteStill = 255;

    enum Domain { DomainFirstPlay = 0, DomainTitle = 1, DomainTitleSetMenu = 2, DomainManagerMenu = 3 };
    enum ListState { ListPreCommands = 0, ListCells = 1, ListPostCommands = 2 };
    enum CommandKind { KindPreCommand = 0, KindCellCommand = 1, KindPostCommand = 2, KindButtonCommand = 3 };
    enum Result {
        ResultNone = 0,
        ResultNewPGC = 100,
        ResultPlayCells = 101,
        ResultContinue = 102,
        ResultEnd = 103,
        ResultResume = 105
    };

    // Resume state: 0 normal, 1 a resume block was loaded, 2 the loaded step
    // has been replayed.
    enum ResumeState { ResumeNone = 0, ResumeLoaded = 1, ResumeReplayed = 2 };

    CDVDEmulator();
    ~CDVDEmulator() override;
    CDVDEmulator(const CDVDEmulator&) = delete;
    CDVDEmulator& operator=(const CDVDEmulator&) = delete;

    // Loads the information files of the package (and its navigation packs).
    bool SetDVDFilesFromZip(CZIPFile* zip);
    // The registers and position as navigation starts: first play, cell 1,
    // and the player defaults of the system registers.
    void InitializeRegisters();
    // Back at first play, as when the disc is put in again: the general
    // registers and the position start anew, while the system registers
    // keep the player's settings and the streams chosen.
    void RestartAtFirstPlay();

    int EmulateInstruction(const unsigned char* command, int index, int kind, int count);
    bool EvaluateCompareBranchOption(const unsigned char* command);
    int EvaluateBranchOption(const unsigned char* command);
    int EvaluateJumpTT(const unsigned char* command);
    int EvaluateJumpVTS_TT(const unsigned char* command);
    int EvaluateJumpVTS_PTT(const unsigned char* command);
    int EvaluateJumpSS(const unsigned char* command);
    int EvaluateCallSS(const unsigned char* command);
    void EvaluateSetSystem(const unsigned char* command, int operation, const unsigned char* operands, int immediate);
    void EvaluateSetGPRMMD(const unsigned char* command);
    void SetRegisterOperation(unsigned short destination, unsigned short source, int operation, bool immediate);
    // Register by reference number: below 128 general, else system r - 128.
    // References beyond the register file read 0 and ignore writes.
    unsigned short GetRegisterValue(unsigned short r) const;
    void SetRegisterValue(unsigned short r, unsigned short value);
    static bool Compare(int operation, unsigned short a, unsigned short b);

    bool InitMenuDescriptionLanguage(int code);
    bool InitPlayerAudioMixingMode(int mode);
    bool InitParentalCountryCode(int code);
    bool InitParentalLevel(int level);
    bool InitVideoConfig(int config);
    bool InitAudioConfig(int config);
    bool InitRegionCode(int region);
    void InitAudioLanguage(int code, int extension);
    void InitSubPicLanguage(int code, int extension);

    // ------------------------------------------------------------ playback flow

    // One navigation step. `folder` is the package folder of the sample files;
    // `argument` above 0 presses that button (1 to 36), 0 reports that the
    // shown cells have ended, below 0 continues from the machine's state.
    // Returns the number of buttons of the shown menu (0 without a menu), or
    // -1 when navigation has ended.
    int PlayDVD(const char* folder, int argument);
    // Positions the machine at chapter 1 of `title` (low 8 bits).
    bool Title_Play(int title);
    // Positions the machine at `chapter` of `title` (both from 1); false,
    // with nothing changed, when the disc has no such chapter.
    bool PTT_Play(int title, int chapter);
    // The chapters (parts of title) of `title` as the title search pointer
    // table lists them; 0 for a title the disc does not have.
    int GetChapterCount(int title);
    // Prepares a call of the menu of type `menuType`; false when the shown
    // domain has no such menu. The next step runs it.
    bool MenuCall(int menuType);

    // CSelectVideo: the cells of the current chain to show, appended after the
    // cellCount entries already in `cells` (which holds up to 1000).
    int SelectVideoToPlay(int* titleSet, _CellIdentifier* cells, int* cellCount, bool* wide, bool* isTitle,
                          int* audio, int* subpicture, int* stillTime) override;

    // Position and chapters; times are ms within the current program chain.
    void SetCurrentPlaybackTime(int ms);
    int GetPlayBackPositionInTime();
    // Program of the cell holding `ms` (-1 when none does); `offset` receives
    // ms minus the cell's start.
    int GetPGNFromTime(int ms, int* offset);
    int GetCurrentChapter();
    int GetCNFromTime(int ms);
    // New position in ms after a chapter skip, or -1 when there is none.
    int NextPG_Search();
    int PrevPG_Search();
    // With every new playback position: the new position to seek to, -1 when
    // there is nothing to do, -2 when the machine must navigate again.
    int EvaluateCellCommands(int ms);
    // Runs cell command `index` (from 0) of `pgc` on a copy of the registers:
    // true when it would change the flow.
    bool CheckIfCellCommandIsContinious(CPGCI* pgc, int index);

    // Resume data: the 1416-byte _DVDResumeBlock.
    int GetResumeDataSize() const { return kResumeDataSize; }
    bool GetResumeData(void* block);
    // False for a block whose version and size are both wrong.
    bool SetResumeData(const void* block);
    int GetResumeState() const { return m_resumeState; }
    // Whether a jump of the last navigation step named a title that the
    // disc's tables do not lead to (the title search table lacks it, or its
    // title set's chapter table names a chain or program that is not there,
    // as in a damaged title set): that jump went nowhere.
    bool MissedTitle() const { return m_missedTitle; }

    // State the remux navigation helper reads directly: a menu is shown when
    // the menu flag is set or the still time is 255.
    bool IsMenu() const { return m_registers.position.menu != 0; }
    bool IsMenuMode() const { return IsMenu() || m_stillTime == kInfiniteStill; }
    int GetStillTime() const { return m_stillTime; }
    const _DVDLOGBTN* GetButtonTable() const { return m_buttons; }
    const _C_CMD* GetButtonCommands() const { return m_buttonCommands; }
    // The button count of the menu the last step showed.
    int GetButtonCount() const { return m_buttonCount; }

    // ------------------------------------------------------------ menu buttons

    // Buttons from the navigation pack store; the button count.
    int DumpBtnsNew(CPGCI* pgc, int titleSet, int menu, int cell, int stillTime);
    // Buttons from the menu sample file `name` of the package; the button count.
    int DumpBtns(CPGCI* pgc, char* name, int cell);
    // Still-menu tests on the pack at the cell's last VOBU start: a still menu
    // (prev_vobu low bits 1) sets a still time of 0 to its elapsed time, at
    // most 254 s; true when the pack marks a still menu.
    bool IsMenuStill(CPGCI* pgc, char* name, int cell);
    bool IsMenuStillNew(CPGCI* pgc, int titleSet, int menu, int cell);
    // Fills one button record and its command from a pack's button record.
    static void copyDVDButton(const btni_t* button, const pci_t* pci, _C_CMD* command, _DVDLOGBTN* record);
    // The first cell at or after `cell` that has a cell command; the last cell
    // when none has.
    static int GetLastCellToPlayBack(const CPGCI* pgc, int cell);

    // ------------------------------------------------------------ streams and picture

    int GetAudioCount();
    bool GetAudioInformation(int n, int* language, int* extension) override;
    int GetSelectedAudio();
    void SetSelectedAudio(int stream);
    // Chooses the title's audio stream by the preferences; SPRM1 takes it.
    int SelectAudio();
    int GetSubpictureCount();
    bool GetSubpictureInformation(int n, int* language, int* extension);
    // The display flag; `stream` receives the stream number.
    bool GetSelectedSubpicture(int* stream);
    void SetSelectedSubpicture(bool display, int stream);
    // Chooses the title's sub-picture stream by the preferences; SPRM2 takes it.
    int SelectSubpicture();
    // The stream for the wide display of sub-picture stream n, 0 when unavailable.
    int GetStreamNumberForSubpicture(int n);
    bool IsPAL() override;
    void GetPalette(unsigned char* palette) override;
    void GetCurrentResolution(int& width, int& height);
    // Title set 0: the video manager.
    void GetResolution(int titleSet, bool menu, int& width, int& height);
    // 0 for 4:3, 1 for 16:9.
    int GetAspectRatio(int titleSet, int menu);

    // ------------------------------------------------------------ model

    // The program chain the position names (null when the model lacks it);
    // it becomes the current one.
    CPGCI* GetCurrentPGC();
    // The chain a position would name, without changing anything.
    CPGCI* FindPGC(int domain, int menu, int titleSet, int pgcn) const;
    // Entry cell of `program` in `pgc`: cell 1 when the chain has no
    // programs, 0 when it lacks that program.
    static int GetEntryCell(const CPGCI* pgc, int program);
    // The last program whose entry cell is not after `cell` (1 without programs).
    static int GetProgramOfCell(const CPGCI* pgc, int cell);

    _DVDRegisterBlock& GetRegisters() { return m_registers; }
    const _DVDRegisterBlock& GetRegisters() const { return m_registers; }
    _DVDNavigationPosition& Position() { return m_registers.position; }
    CVTSM& GetVideoManager() { return m_vmg; }
    CVTSI* GetTitleSet(int titleSet) const;
    NavigationInfo* GetNavigationInfo() const { return m_navigationInfo; }
    int GetCurrentButton() const { return m_registers.sprm[8] >> 10; }

    // Debug text of one command (at most `size` bytes with the zero).
    void DisassembleInstruction(const unsigned char* command, char* text, int size) const;
    static const char* GetRegister(unsigned int r);
    static const char* GetSetOption(int operation);
    static const char* GetSetSystemOption(int operation);
    static void GetBranchOption(const unsigned char* command, char* text, int size);
    static void GetCompareBranchOption(const unsigned char* command, char* text, int size);

private:
    // Navigation step: one round's command, and presenting the current chain.
    int RunCellEnd(CPGCI* pgc);
    int Present(const char* folder, CPGCI* pgc);
    // Reads the shown menu's still time and buttons; the button count.
    int ReadMenuButtons(const char* folder, CPGCI* pgc);
    // Fills the button table from a navigation pack; the button count.
    int FillButtons(const pci_t* pci);
    bool ApplyStillFromPack(const pci_t* pci);
    bool ReadSamplePack(CVirtualFileSystem* file, long long sector, pci_t* pci) const;
    // Start of cell `cell` in ms within `pgc`, and its length.
    static int CellStart(const CPGCI* pgc, int cell);
    static int CellLength(const CPGCI* pgc, int cell);
    // The video attributes of a domain (title set 0: the video manager): the
    // video bytes, followed at +3 by the audio count and at +85 by the
    // sub-picture count; null when the model lacks it.
    const unsigned char* DomainAttributes(int titleSet, bool menu) const;
    const unsigned char* ShownAttributes() const;
    int ShownTitleSet() const;
    // The stream of preference among the available ones; `none` when there is none.
    int ChooseStream(int count, bool audio, int language, int extension, int none);
    bool IsStreamAvailable(bool audio, int n);
    bool StreamLanguage(bool audio, int n, int* language, int* extension);
    void ReleaseTitleSets();
    // Drops every loaded table; false, for the failed load that calls it.
    bool ReleasePackage();
    void SetButton(const unsigned char* command);
    // Runs `listState`'s list from its first command.
    void StartList(int listState);
    int ExecuteGroup(const unsigned char* command);
    int EndOfList(int kind);
    // Chapter `chapter` of title `vtsTitle` of title set `titleSet`.
    bool FindChapter(int titleSet, int vtsTitle, int chapter, int* pgcn, int* pgn) const;
    int EnterTitle(int title, int titleSet, int vtsTitle, int chapter);
    // EnterTitle for a title of the title search pointer table.
    int EnterTitleChapter(int title, int chapter);
    // The title's record in the title search pointer table; false when the
    // disc has no such title.
    bool FindTitle(int title, _ATT_SRP* record);
    // First chain of a menu table's first language unit with that menu type.
    int FindMenuChain(int domain, int titleSet, int menuType) const;

    _DVDRegisterBlock m_registers;
    int m_stillTime;
    int m_playbackTime;
    int m_previousPlaybackTime;
    _DVDLOGBTN m_buttons[kMaxButtons];
    _C_CMD m_buttonCommands[kButtonCommands];
    int m_buttonCount;
    _DVDResumeBlock m_resume;
    int m_resumeState;
    bool m_missedTitle;
    CPGCI* m_currentPGC;
    CVTSM m_vmg;
    CVTSI* m_titleSets[kMaxTitleSets + 1];
    NavigationInfo* m_navigationInfo;
    // the package the tables came from (not owned); its sample files are
    // read while menus are shown
    CZIPFile* m_zip;
};
