#pragma once

#include "dvd/VTSM.h"

class CPGCI;
class CVTSI;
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

// The DVD-Video navigation machine: its registers and position, and the
// execution of the 8-byte navigation commands over the loaded IFO model.
class CDVDEmulator {
public:
    static const int kRegisterCount = 24;
    static const int kMaxTitleSets = 99;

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

    CDVDEmulator();
    ~CDVDEmulator();
    CDVDEmulator(const CDVDEmulator&) = delete;
    CDVDEmulator& operator=(const CDVDEmulator&) = delete;

    // Loads the information files of the package (and its navigation packs).
    bool SetDVDFilesFromZip(CZIPFile* zip);
    // The registers and position as navigation starts: first play, cell 1,
    // and the player defaults of the system registers.
    void InitializeRegisters();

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
    // First chain of a menu table's first language unit with that menu type.
    int FindMenuChain(int domain, int titleSet, int menuType) const;

    _DVDRegisterBlock m_registers;
    CPGCI* m_currentPGC;
    CVTSM m_vmg;
    CVTSI* m_titleSets[kMaxTitleSets + 1];
    NavigationInfo* m_navigationInfo;
    // the package the tables came from (not owned); its sample files are
    // read while menus are shown
    CZIPFile* m_zip;
};
