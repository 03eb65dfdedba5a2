#pragma once

#include "dvd/DVDEmulator.h"
#include "dvd/ZIPFile.h"
#include "playback/RemuxNavButton.h"

#include <Poco/ActiveMethod.h>
#include <Poco/ActiveResult.h>
#include <Poco/Mutex.h>
#include <Poco/Timestamp.h>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CSubpictureDecoder;
class CVornToMP4;

namespace Zida {

class ContentItem;
class NavHelperDelegate;
class RemuxStream;
class RemuxStreamCache;

// Plays a DVD-Video item with its menus: runs the package's navigation
// machine to find what to show next, has the remuxer turn the chosen cells
// into a virtual MP4 offered as a stream, and while the player shows it
// follows the play position for cell commands and chapters, keeps the menu
// buttons with their highlight, decodes the sub-pictures for the player's
// overlay and keeps the DVD resume point with the item. It knows nothing of
// the user interface: the player implements NavHelperDelegate.
//
// Navigation runs go to the framework's default thread pool (except the
// root-menu call and jumps found while evaluating cell commands, which run
// on the caller's thread). One recursive lock keeps a run and the player's
// calls from working on the machine, the decoder or the helper's fields at
// the same time; a position update that finds a run under way is dropped.
class RemuxNavHelper {
public:
    enum NavigationState { Stopped = 0, Loading = 1, ContentReady = 2, Playing = 3 };
    enum RelativeButton { Up = 0, Down = 1, Left = 2, Right = 3 };

    static const std::string BUTTON_HINT_KEY; // "__global/buttonHint"

    // Opens the item's package and presets the machine; throws
    // Poco::FileException when the data, the archive or the DVD files
    // cannot be opened.
    explicit RemuxNavHelper(ContentItem* item);
    // Waits for navigation runs still on the pool before anything goes.
    virtual ~RemuxNavHelper();
    RemuxNavHelper(const RemuxNavHelper&) = delete;
    RemuxNavHelper& operator=(const RemuxNavHelper&) = delete;

    // --- life -----------------------------------------------------------
    void setDelegate(NavHelperDelegate* delegate);
    // Whether the machine's highlighted button is shown when a menu plays
    // and stays highlighted when the pointer leaves all buttons.
    void setKeepHighlight(bool keep);
    void setResume(bool resume);
    // Applies a stored resume point and starts the first navigation run
    // on the pool; returns without waiting.
    void start();
    // Ends playback (state 1, then 0) and stores the resume point with the
    // item. Waits for a navigation run still on the pool first, so it must
    // not be called from a delegate call.
    void stop();

    NavigationState navigationState() const;

    // --- navigation (player) --------------------------------------------
    bool gotoMenu();
    void gotoTitle(int title);
    // Plays the chapter of the title (both from 1); a chapter the title does
    // not have plays the title from its start.
    void gotoChapter(int title, int chapter);
    // The position to seek to, or a negative value when the helper
    // navigates instead (and the player must not seek).
    int gotoNextChapter();
    int gotoPrevChapter();
    void notifyVideoReady();
    void notifyPlaybackFinished();
    // Once the disc's navigation has ended (the run after the last title
    // found nothing more to play), plays the disc again from its first
    // play, as a disc player does on Play; false otherwise.
    bool playAgain();
    void updatePlayPosition(int position);
    void updateChapterPosition(int position, bool force);
    void setSelectedAudio(int stream);
    // Negative: no sub-pictures.
    void setSelectedSubpicture(int stream);
    void getAudioInformation(int index, std::string& language, int& format);
    std::string getSubpictureLanguage(int index);
    double getVideoAspectRatio() const;
    int currentChapter() const;

    // --- the machine as the player reads it -------------------------------
    // A menu domain, or no title set chosen.
    bool isInMenu() const;
    int currentTitle() const;
    // Titles of the disc's title search pointer table.
    int titleCount() const;
    // The chapters of a title as that table lists them; 0 for no such title.
    int chapterCount(int title) const;
    int audioCount();
    int subpictureCount();
    int selectedAudio();
    // Negative: none.
    int selectedSubpicture() const;
    // Where the machine stands within the content, in milliseconds; 0 in a
    // menu.
    int playbackPositionInTime();

    // --- buttons and sub-pictures (player overlay) ------------------------
    void setDisplaySize(int width, int height);
    bool selectAtPos(int x, int y);
    bool activateAtPos(int x, int y);
    bool activateButton();
    void selectRelativeButton(RelativeButton direction);
    int findButton(int x, int y, int maxDistance);
    void activateButton(int number, bool action);
    void setButtonHintMode(bool on);
    bool buttonHintMode() const;
    void dimSubPicture();
    // The current picture (red, green, blue, alpha bytes) or null.
    void getSubpictureData(unsigned char** pixels, int& width, int& height);
    void resetSubpicture(int time);
    void updateSubpictureData();
    // The first sub-picture unit of the selected stream at or after the
    // time; the caller owns it. Null without a prepared title.
    virtual CSubpictureDecoder* GetSubpictureAfterTime(int time);

    int buttonCount() const;
    int currentButton() const;
    const std::vector<RemuxNavButton>& buttons() const { return _buttons; }
    // The stream of the prepared title (null before the first preparation).
    RemuxStream* stream() const { return _remuxStream; }

    // Navigation runs on the default pool: the title to play, or -1.
    Poco::ActiveMethod<bool, int, RemuxNavHelper> loadContent;
    // Prepares the machine's current choice again. Unlike the runs the
    // helper starts itself, the caller waits for it before deleting the helper.
    Poco::ActiveMethod<void, void, RemuxNavHelper> reloadContent;

protected:
    virtual void releaseContent();
    virtual void init(ContentItem* item);
    virtual int playDVD();
    // One navigation run on the calling thread.
    virtual bool loadContentImpl(int title);
    virtual void prepareContent();

    void setNavigationState(NavigationState state);
    // Waits for every navigation run started on the pool; each subclass's
    // destructor calls it before tearing down what a run may still use.
    void waitForNavigationRuns();

    // Held by every navigation run and by the player's calls; recursive.
    mutable Poco::Mutex _navigationLock;
    ContentItem* _item;                     // not owned
    CVornToMP4* _remuxer = nullptr;         // owned
    RemuxStream* _remuxStream = nullptr;    // owned
    RemuxStreamCache* _headCache = nullptr; // owned

private:
    bool loadContentRun(const int& title);
    void reloadContentImpl();
    // Starts a navigation run on the pool and keeps its result for teardown.
    void runOnPool(int title);
    // A navigation run on the caller's thread; a failure has ended playback.
    void runHere();
    bool inMenuMode() const;
    // The machine's resume block (1416 bytes).
    std::vector<unsigned char> resumeBlock();
    int searchChapter(bool next);
    // Display point to picture point, by the scale factors.
    void toPicture(int& x, int& y) const;
    // The first button holding the picture point; 0 for none.
    int buttonAt(int x, int y) const;
    void decodeNextSubpicture();
    // Draws the sub-picture events due at the position (ms).
    void showDueSubpicture(int position);
    // A menu's picture at its entry (ms), its kept button lit: drawn before
    // the player loads the menu, it is in the menu's first frame.
    void showMenuEntryPicture(int entry);
    // Where the content just loaded is entered, in milliseconds.
    int entryPosition();
    // After the last event of the current unit, at `after` ms: the next
    // unit's decoder takes over; a picture still shown stays until it is
    // replaced.
    void advanceSubpicture(int after);
    void resetForRun();

    std::istream* _source = nullptr;             // owned
    CSubpictureDecoder* _decoder = nullptr;      // owned
    // The unit whose picture still shows while _decoder waits for its first
    // event; gone once _decoder draws.
    std::unique_ptr<CSubpictureDecoder> _shownDecoder;
    bool _subpictureEvents = false;
    CZIPFile _package;
    CDVDEmulator _machine;
    NavigationState _state = Stopped;
    NavHelperDelegate* _delegate = nullptr;      // not owned
    std::vector<RemuxNavButton> _buttons;
    bool _keepHighlight = false;
    bool _resume = true;
    bool _hintMode = false;
    bool _hintArmed = false;
    bool _hintTimerPending = true;
    bool _activationPending = false;
    bool _positionReached = false;
    bool _navigationEnded = false;
    // The menu's navigation step when one of its buttons was pressed, at
    // the menu's start (a resume block): the run that cannot play what the
    // button chose goes back to it, so that the menu stays.
    std::vector<unsigned char> _menuBeforeChoice;
    Poco::Timestamp _hintTimerStart;
    Poco::Timestamp _lastChapterCheck;
    int _currentChapter = 0;
    // Where the next run that plays a title starts in it.
    int _chapterToPlay = 1;
    int _buttonCount = 0;
    int _currentButton = -1;
    int _selectedSubpicture = 0;
    int _nextSubpictureEvent = -1;
    unsigned char* _bitmap = nullptr;            // inside _decoder or _shownDecoder
    int _bitmapWidth = 0;
    int _bitmapHeight = 0;
    int _videoWidth = 0;
    int _videoHeight = 0;
    double _scaleX = 1.0;
    double _scaleY = 1.0;

    Poco::FastMutex _runsLock;
    std::vector<Poco::ActiveResult<bool>> _runs;
};

} // namespace Zida
