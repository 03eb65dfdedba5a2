/*
 * Steers DVD playback: a machine decides what plays next, a remuxer built on it supplies the
 * stream, and a delegate is told of each change. A navigation run releases the old content, lets
 * the machine move, prepares the new content and goes from Loading to ContentReady;
 * notifyVideoReady then makes it Playing. From there the player's position reports drive cell
 * commands, chapters, the button hint and sub-pictures. Runs work on a pool thread or in the
 * caller's, and _navigationLock, which is recursive, keeps them apart from the player's calls.
 */
#include "playback/RemuxNavHelper.h"

#include "dvd/SubpictureDecoder.h"
#include "dvd/TTSRPT.h"
#include "dvd/VTSM.h"
#include "dvd/VornToMP4.h"
#include "item/Bookmark.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "manager/Translations.h"
#include "manager/UserData.h"
#include "playback/NavHelperDelegate.h"
#include "playback/RemuxStream.h"
#include "playback/RemuxStreamCache.h"

#include <Poco/Exception.h>
#include <Poco/Thread.h>

#include <algorithm>
#include <utility>

namespace Zida {

const std::string RemuxNavHelper::BUTTON_HINT_KEY = "__global/buttonHint";

namespace {

const char* const packageFolder = "AV_TS";
const int rootMenu = 3;
// The machine's button table holds this many buttons; a menu that
// declares more keeps the first ones.
const int maxButtons = CDVDEmulator::kMaxButtons;
const int maxSubpictureStreams = 32;
// Poco timestamps count microseconds and resolution() is one second of them, so this is 45
// seconds.
const Poco::Timestamp::TimeDiff hintDelay = 45 * Poco::Timestamp::resolution();
const Poco::Timestamp::TimeDiff chapterCheckInterval = Poco::Timestamp::resolution();
// A run after a button activation shows its content no sooner, so that
// the action highlight is seen.
const Poco::Timestamp::TimeDiff minimumActivationRun = 250000;

// The top byte lands in the pixel's fourth byte, the one that dimSubPicture clears inside a
// button: 0xAA000000 is stored as 00 00 00 AA.
const uint32_t dimmedPixel = 0xAA000000;
const uint32_t buttonFramePixel = 0x55AAAAAA;

// The two letters of a language code, first letter in the low byte;
// empty for the codes that name no language.
std::string languageLetters(int code)
{
    if (code <= 0 || code == 0xFFFF)
        return std::string();
    // For 0x6E65 the low byte 0x65 gives 'e' and the next byte 0x6E gives 'n', so the result is
    // "en".
    return std::string{char(code & 0xFF), char((code >> 8) & 0xFF)};
}

// A failed run's reason as a person reads it: the library's own text, not
// the exception's class.
std::string failureReason(const std::exception& failure)
{
    // Poco's what() returns only the exception's name, so the message is preferred; displayText,
    // which is never bare of the name, stands in when there is no message.
    if (const auto* poco = dynamic_cast<const Poco::Exception*>(&failure))
        return poco->message().empty() ? poco->displayText() : poco->message();
    return failure.what();
}

// Stores a 32-bit pixel as its little-endian bytes (red first).
void putPixel(unsigned char* pixel, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        pixel[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

RemuxNavHelper::RemuxNavHelper(ContentItem* item)
    : loadContent(this, &RemuxNavHelper::loadContentRun)
    , reloadContent(this, &RemuxNavHelper::reloadContentImpl)
    , _item(item)
{
    // No destructor runs for an object whose constructor throws, so what init has opened is
    // released here, the package before the source it was opened on.
    try {
        init(item);
    } catch (...) {
        _package.CloseFile();
        delete _source;
        throw;
    }
}

RemuxNavHelper::~RemuxNavHelper()
{
    // Runs use the members deleted below, so they must all have ended first.
    waitForNavigationRuns();
    delete _decoder;
    delete _headCache;
    delete _remuxStream;
    delete _remuxer;
    _package.CloseFile();
    delete _source;
}

void RemuxNavHelper::init(ContentItem* item)
{
    _item = item;
    _delegate = nullptr;
    _keepHighlight = false;
    _activationPending = false;
    _resume = true;
    _hintMode = false;
    _subpictureEvents = false;

    _hintArmed = item->manager->userData()->read(BUTTON_HINT_KEY) != "0";
    // The hint's clock has not started yet; notifyVideoReady starts it at the first menu with
    // buttons.
    _hintTimerPending = true;
    _buttonCount = 0;
    _currentButton = -1;

    try {
        _source = item->open(AccessRawData, nullptr);
    } catch (const Poco::Exception& e) {
        throw Poco::FileException("Could not open data", e.displayText());
    }
    if (!_source)
        throw Poco::FileException("Could not open data");
    if (!_package.OpenFile(_source))
        throw Poco::FileException("Could not open archive");
    if (!_machine.SetDVDFilesFromZip(&_package))
        throw Poco::FileException("Could not open DVD files");

    // The player's start values: first play, no streams chosen, angle 1,
    // no parental limit, no preferred languages, region 47.
    _machine.InitializeRegisters();
}

// --- life ------------------------------------------------------------------

void RemuxNavHelper::setDelegate(NavHelperDelegate* delegate)
{
    // A run holds this lock from start to end, so a call from another thread waits and the
    // delegate never changes in the middle of a run.
    Poco::Mutex::ScopedLock lock(_navigationLock);
    _delegate = delegate;
}

void RemuxNavHelper::setKeepHighlight(bool keep)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    _keepHighlight = keep;
}

void RemuxNavHelper::setResume(bool resume)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    _resume = resume;
}

void RemuxNavHelper::start()
{
    {
        Poco::Mutex::ScopedLock lock(_navigationLock);
        if (_resume) {
            const Bookmark bookmark = _item->getResumeBookmark();
            // The machine reads a whole block: a stored block of another
            // size is not a resume point of this machine.
            if (bookmark.data.size() == static_cast<std::size_t>(_machine.GetResumeDataSize()))
                _machine.SetResumeData(bookmark.data.rawContent());
        }
    }
    // Without a positive title the run goes on from where the machine stands: the resume point set
    // above, or else the first play.
    runOnPool(-1);
}

void RemuxNavHelper::stop()
{
    // Waiting comes before locking: a run needs _navigationLock to finish, so the other order
    // would wait forever.
    waitForNavigationRuns();
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // A disc that has ended or a run that failed is Stopped already, and the bookmark stored
    // earlier is left as it is.
    if (_state == Stopped)
        return;
    setNavigationState(Loading);
    setNavigationState(Stopped);
    if (!_resume || !_delegate)
        return;
    // The machine's time is brought up to the player's first, so that the block taken next holds
    // the place where the viewer stopped.
    _machine.SetCurrentPlaybackTime(_delegate->getCurrentPosition());
    const std::vector<unsigned char> block = resumeBlock();
    Bookmark bookmark(0, 0);
    bookmark.data = Poco::Data::BLOB(block.data(), block.size());
    _item->setResumeBookmark(bookmark);
}

std::vector<unsigned char> RemuxNavHelper::resumeBlock()
{
    // A menu's time in it does not matter: a menu is entered at its start
    // (entryPosition).
    _DVDResumeBlock taken;
    _machine.GetResumeData(&taken);
    const auto* block = reinterpret_cast<const unsigned char*>(&taken);
    return {block, block + sizeof(taken)};
}

RemuxNavHelper::NavigationState RemuxNavHelper::navigationState() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _state;
}

// Called with _navigationLock held. The state is stored before the delegate hears of it, so a
// delegate that asks from its callback reads the new one; setting the same state again reports
// nothing.
void RemuxNavHelper::setNavigationState(NavigationState state)
{
    const NavigationState previous = _state;
    _state = state;
    if (state != previous && _delegate)
        _delegate->navigationStateChanged(state);
}

void RemuxNavHelper::runOnPool(int title)
{
    // _runsLock guards only the list of runs. Finished results are dropped here, so the list does
    // not grow with each navigation.
    Poco::FastMutex::ScopedLock lock(_runsLock);
    _runs.erase(std::remove_if(_runs.begin(), _runs.end(),
                               [](const Poco::ActiveResult<bool>& run) { return run.available(); }),
                _runs.end());
    _runs.push_back(loadContent(title));
}

// The caller must not hold _navigationLock, which the awaited runs need. The results are swapped
// out so that waiting happens without _runsLock, and the loop repeats because another run may have
// been queued meanwhile.
void RemuxNavHelper::waitForNavigationRuns()
{
    for (;;) {
        std::vector<Poco::ActiveResult<bool>> runs;
        {
            Poco::FastMutex::ScopedLock lock(_runsLock);
            runs.swap(_runs);
        }
        if (runs.empty())
            return;
        for (Poco::ActiveResult<bool>& run : runs)
            run.wait();
    }
}

// --- navigation runs ---------------------------------------------------------

bool RemuxNavHelper::loadContentRun(const int& title)
{
    // The active method passes its argument by const reference; runHere calls loadContentImpl
    // without this adapter.
    return loadContentImpl(title);
}

bool RemuxNavHelper::loadContentImpl(int title)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    setNavigationState(Loading);
    const Poco::Timestamp started;
    // Taking the snapshot out leaves it empty for the retry further down, so a menu that fails as
    // well ends playback instead of being retried without end. It also keeps a later run from
    // going back to an old menu.
    const std::vector<unsigned char> menuBeforeChoice = std::exchange(_menuBeforeChoice, {});
    try {
        releaseContent();
        resetForRun();
        if (title > 0) {
            // The machine now stands at the title: a highlighted menu button
            // must not be pressed on the way there.
            const int chapter = std::exchange(_chapterToPlay, 1);
            // The chapter is used once and falls back to 1: gotoChapter(3, 5) tries chapter 5 of
            // title 3, and a later gotoTitle(3) tries chapter 1. When the chapter cannot be
            // played, the title is tried as a whole.
            if (!_machine.PTT_Play(title, chapter))
                _machine.Title_Play(title);
            _currentButton = -1;
        }
        const int count = playDVD();
        // A jump to a title that the disc's tables do not lead to (a damaged
        // title set) went nowhere: what it chose cannot be played, which is
        // not the end of the disc.
        if (count < 0 && _machine.MissedTitle())
            throw Poco::DataFormatException(Translations::get("The disc's information about the title is damaged."));
        if (count < 0) {
            // Lets playAgain start over; a run that ends in an exception does not set it.
            _navigationEnded = true;
            setNavigationState(Stopped);
            return false;
        }
        _machine.SetCurrentPlaybackTime(0);
        _buttonCount = std::min(count, maxButtons);
        // Buttons are numbered from 1, and 0 means that none is highlighted.
        _currentButton = 0;
        if (inMenuMode()) {
            // A menu uses sub-picture 0. A title uses the machine's choice if display is on and
            // the stream lies in 0 to 31, and otherwise -1, which stands for none.
            _selectedSubpicture = 0;
        } else {
            int stream = 0;
            const bool display = _machine.GetSelectedSubpicture(&stream);
            _selectedSubpicture = display && stream >= 0 && stream < maxSubpictureStreams ? stream : -1;
        }
        prepareContent();
        _machine.GetCurrentResolution(_videoWidth, _videoHeight);
        _buttons.resize(static_cast<std::size_t>(_buttonCount));
        for (int i = 0; i < _buttonCount; ++i) {
            const _DVDLOGBTN& entry = _machine.GetButtonTable()[i];
            _buttons[i].x = entry.x_start;
            _buttons[i].y = entry.y_start;
            // The end coordinate is left out, in step with RemuxNavButton::contains: a button from
            // 100 to 180 gets width 80 and covers 100 to 179.
            _buttons[i].width = entry.x_end - entry.x_start;
            _buttons[i].height = entry.y_end - entry.y_start;
        }
    } catch (const std::exception& failure) {
        // What a menu's button chose cannot be played (damaged title files):
        // the player says why and the menu shows again, as it stood.
        if (!menuBeforeChoice.empty() && _machine.SetResumeData(menuBeforeChoice.data())) {
            if (_delegate)
                _delegate->choiceFailed(failureReason(failure));
            // The restored menu must not have the failed button pressed again at once.
            _currentButton = -1;
            return loadContentImpl(-1);
        }
        // A run that cannot finish ends playback instead of leaving the
        // player waiting for content that never comes.
        setNavigationState(Stopped);
        // For a run on the pool the exception ends up in its ActiveResult; runHere catches it for
        // runs in the caller's thread.
        throw;
    } catch (...) {
        setNavigationState(Stopped);
        throw;
    }
    // Handed to the player before it loads the menu, so that the menu's
    // first frame shows its lit button.
    if (inMenuMode())
        showMenuEntryPicture(entryPosition());
    if (_activationPending) {
        // A run that took 100000 of the 250000 microseconds leaves 150000, a sleep of 150 ms.
        // Adding 999 rounds up, so even 1 microsecond left sleeps 1 ms. The lock stays held
        // meanwhile.
        const Poco::Timestamp::TimeDiff rest = minimumActivationRun - started.elapsed();
        if (rest > 0)
            Poco::Thread::sleep(static_cast<long>((rest + 999) / 1000));
        _activationPending = false;
    }
    setNavigationState(ContentReady);
    return true;
}

void RemuxNavHelper::resetForRun()
{
    _buttonCount = 0;
    _buttons.clear();
    _selectedSubpicture = 0;
    _nextSubpictureEvent = -1;
    // Only the pointer is dropped here; the decoders stay until resetSubpicture replaces them.
    _bitmap = nullptr;
    _bitmapWidth = 0;
    _bitmapHeight = 0;
    _videoWidth = 0;
    _videoHeight = 0;
    _scaleX = 1.0;
    _scaleY = 1.0;
    // Position reports are ignored again until one passes the new content's entry point.
    _positionReached = false;
}

int RemuxNavHelper::playDVD()
{
    // _currentButton tells the machine how the last content was left: the number of a pressed
    // button, 0 when it played out, -1 when nothing is to be pressed.
    return _machine.PlayDVD(packageFolder, _currentButton);
}

void RemuxNavHelper::prepareContent()
{
    // The new object is built before the old one is deleted, so a constructor that throws leaves
    // the member pointing at a live object. The cache and the stream below follow the same order.
    CVornToMP4* remuxer = new CVornToMP4();
    delete _remuxer;
    _remuxer = remuxer;
    _remuxer->OpenVornFile(&_package);
    // A title the remuxer cannot describe would be offered as an empty
    // movie; the run fails instead, which ends playback.
    if (!_remuxer->PlayThisItem(&_machine, false))
        throw Poco::DataFormatException("Could not prepare the DVD content", _remuxer->GetLastError());

    RemuxStreamCache* cache = new RemuxStreamCache(_remuxer);
    delete _headCache;
    _headCache = cache;
    RemuxStream* stream = new RemuxStream(_remuxer);
    delete _remuxStream;
    _remuxStream = stream;
    _remuxStream->rdbuf()->headCache = _headCache;
}

void RemuxNavHelper::releaseContent()
{
    // The delegate is told to stop its updates before the content behind them goes away.
    if (_delegate)
        _delegate->needUpdates(this, false);
    delete _remuxer;
    // Null is what GetSubpictureAfterTime and getVideoAspectRatio test for while there is no
    // content, and it keeps the next delete harmless.
    _remuxer = nullptr;
    delete _headCache;
    _headCache = nullptr;
    delete _remuxStream;
    _remuxStream = nullptr;
}

// Rebuilds the remuxer, cache and stream for the place where the machine already stands. Unlike a
// run it does not call playDVD, so the machine makes no step and the buttons are kept.
void RemuxNavHelper::reloadContentImpl()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    setNavigationState(Loading);
    prepareContent();
    setNavigationState(ContentReady);
}

bool RemuxNavHelper::inMenuMode() const
{
    return _machine.IsMenuMode();
}

// --- playback ----------------------------------------------------------------

void RemuxNavHelper::notifyVideoReady()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Only prepared content can start playing; a report for content that a
    // run has replaced since is stale.
    if (_state != ContentReady)
        return;
    const bool menu = inMenuMode();
    if (_hintArmed && _hintTimerPending && _buttonCount > 0 && menu) {
        // The clock starts once only: later menus do not restart it, so the 45 seconds count from
        // the first menu that played.
        _hintTimerStart.update();
        _hintTimerPending = false;
    }
    const int entry = entryPosition();
    if (menu) {
        _currentChapter = 0;
    } else {
        // The machine derives the chapter from its time, so the time is set before the chapter is
        // asked for.
        _machine.SetCurrentPlaybackTime(entry);
        _currentChapter = _machine.GetCurrentChapter();
        if (_delegate)
            _delegate->chapterChanged(_currentChapter);
    }
    _lastChapterCheck.update();
    if (menu)
        showMenuEntryPicture(entry);
    else
        resetSubpicture(entry);
    setNavigationState(Playing);
}

// Called twice for a menu: before ContentReady is reported, so that the picture is there when the
// player loads, and again once the video plays. Each call starts over from a freshly looked-up
// unit.
void RemuxNavHelper::showMenuEntryPicture(int entry)
{
    resetSubpicture(entry);
    // A menu's buttons are drawn with its first picture: the highlight a key
    // moves right away must not wait for the position timer to draw them.
    showDueSubpicture(entry);
    if (_keepHighlight && _buttonCount > 0) {
        // The machine may name a button that this menu lacks: button 7 in a menu of 4 becomes
        // button 1.
        int button = _machine.GetCurrentButton();
        if (button < 1 || button > _buttonCount)
            button = 1;
        activateButton(button, false);
    }
}

void RemuxNavHelper::updatePlayPosition(int position)
{
    // A run under way owns the machine; its content replaces the one this
    // position belongs to.
    if (!_navigationLock.tryLock())
        return;
    // Releases the lock taken by tryLock on every way out of the method.
    struct Unlock {
        Poco::Mutex& mutex;
        ~Unlock() { mutex.unlock(); }
    } unlock{_navigationLock};
    if (_state != Playing)
        return;

    // Right after a start the player can still report times before the entry point. With the
    // machine at 5000, reports up to 5000 are ignored and 5001 lets this and all later ones
    // through.
    if (!_positionReached) {
        if (_machine.GetPlayBackPositionInTime() >= position)
            return;
        _positionReached = true;
    }
    // A result of 0 or more is a position to seek to, and -2 asks for a new run. After that run
    // the reported position belongs to replaced content, hence the return. Other negative results
    // change nothing.
    const int target = _machine.EvaluateCellCommands(position);
    if (target >= 0 && _delegate) {
        _delegate->changePlaybackPosition(target);
    } else if (target == -2) {
        _currentButton = -1;
        runHere();
        return;
    }
    _machine.SetCurrentPlaybackTime(position);
    updateChapterPosition(position, false);

    if (_hintArmed && !_hintTimerPending && _buttonCount > 0 && inMenuMode()
        && _hintTimerStart.elapsed() >= hintDelay) {
        if (!_hintMode) {
            _hintMode = true;
            if (_delegate)
                _delegate->buttonHintModeChanged(true);
        }
        activateButton(1, false);
        // Only this session's hint is used up. The stored flag is not written, so a hint that came
        // up by itself can come again next time.
        _hintArmed = false;
    }

    showDueSubpicture(position);
}

void RemuxNavHelper::showDueSubpicture(int position)
{
    if (!_subpictureEvents || !_decoder)
        return;
    // -1 means that the unit's next event has not been asked for yet.
    if (_nextSubpictureEvent == -1)
        _nextSubpictureEvent = _decoder->GetNextEventTimestamp();
    int after = -1;
    if (_nextSubpictureEvent >= 0 && position >= _nextSubpictureEvent) {
        // One past the event just drawn, so that the search for the following unit does not find
        // the same one. If the last event was at 4000, the search starts at 4001.
        after = _nextSubpictureEvent + 1;
        decodeNextSubpicture();
        dimSubPicture();
        if (_delegate)
            _delegate->subpictureChanged(this);
        _nextSubpictureEvent = _decoder->GetNextEventTimestamp();
    }
    // The unit has no events left. If nothing was drawn in this call, after is still -1 and the
    // search starts from the player's position.
    if (_nextSubpictureEvent < 0)
        advanceSubpicture(after);
}

void RemuxNavHelper::updateChapterPosition(int position, bool force)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Position reports come often, so the chapter is looked up at most once a second. A jump sets
    // force to skip the wait and to report the chapter even if it is the same.
    if (!force && _lastChapterCheck.elapsed() < chapterCheckInterval)
        return;
    if (inMenuMode()) {
        _currentChapter = 0;
    } else {
        _machine.SetCurrentPlaybackTime(position);
        const int chapter = _machine.GetCurrentChapter();
        if (chapter != _currentChapter || force) {
            _currentChapter = chapter;
            if (_delegate)
                _delegate->chapterChanged(chapter);
        }
    }
    _lastChapterCheck.update();
}

int RemuxNavHelper::currentChapter() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _currentChapter;
}

int RemuxNavHelper::gotoNextChapter()
{
    return searchChapter(true);
}

int RemuxNavHelper::gotoPrevChapter()
{
    return searchChapter(false);
}

// Returns the position for the player to seek to. A negative result means that there is nothing to
// seek to and that a new run has been queued instead.
int RemuxNavHelper::searchChapter(bool next)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (!_delegate)
        return 0;
    _machine.SetCurrentPlaybackTime(_delegate->getCurrentPosition());
    const int position = next ? _machine.NextPG_Search() : _machine.PrevPG_Search();
    if (position < 0) {
        // No program beyond this end of the chain: its cells count as played.
        if (_currentButton >= 0)
            _currentButton = 0;
        runOnPool(-1);
        return position;
    }
    updateChapterPosition(position, true);
    return position;
}

bool RemuxNavHelper::gotoMenu()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (!_machine.MenuCall(rootMenu))
        return false;
    // The highlighted button must not be pressed on the way to the menu. The run then works in the
    // caller's thread, so it is over when this returns.
    _currentButton = -1;
    runHere();
    return true;
}

void RemuxNavHelper::runHere()
{
    try {
        loadContentImpl(-1);
    } catch (const std::exception&) {
        // The run has reported state 0: the player ends playback. Nothing
        // more is owed to the caller, the player's timer or menu.
    }
}

void RemuxNavHelper::gotoTitle(int title)
{
    runOnPool(title);
}

void RemuxNavHelper::gotoChapter(int title, int chapter)
{
    {
        Poco::Mutex::ScopedLock lock(_navigationLock);
        // Kept for the next run that is given a title, which takes it and sets it back to 1.
        _chapterToPlay = chapter;
    }
    runOnPool(title);
}

void RemuxNavHelper::notifyPlaybackFinished()
{
    {
        Poco::Mutex::ScopedLock lock(_navigationLock);
        // The content played out without a press, so a button that was merely highlighted must not
        // count as chosen.
        if (_currentButton >= 0)
            _currentButton = 0;
    }
    runOnPool(-1);
}

bool RemuxNavHelper::playAgain()
{
    {
        Poco::Mutex::ScopedLock lock(_navigationLock);
        if (!_navigationEnded || _state != Stopped)
            return false;
        // Cleared before the run is queued, so that a second call cannot start another one.
        _navigationEnded = false;
        _machine.RestartAtFirstPlay();
        _currentButton = -1;
    }
    runOnPool(-1);
    return true;
}

void RemuxNavHelper::setSelectedAudio(int stream)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Only the machine's choice changes; the content being played is not rebuilt here.
    _machine.SetSelectedAudio(stream);
}

void RemuxNavHelper::setSelectedSubpicture(int stream)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    _selectedSubpicture = stream >= 0 && stream < maxSubpictureStreams ? stream : -1;
    // The machine is given a valid stream number even when display is off: stream 40 becomes -1
    // here and reaches the machine as false and 0.
    _machine.SetSelectedSubpicture(_selectedSubpicture >= 0, std::max(_selectedSubpicture, 0));
    // -1 looks for the new stream's unit from the pending event or, without one, from the player's
    // position.
    resetSubpicture(-1);
}

void RemuxNavHelper::getAudioInformation(int index, std::string& language, int& format)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    int code = 0;
    int extension = 0;
    _machine.GetAudioInformation(index, &code, &extension);
    language = languageLetters(code);
    format = extension;
}

std::string RemuxNavHelper::getSubpictureLanguage(int index)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    int code = 0;
    int extension = 0;
    _machine.GetSubpictureInformation(index, &code, &extension);
    return languageLetters(code);
}

double RemuxNavHelper::getVideoAspectRatio() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Without prepared content the answer is 4:3.
    return _remuxer && _remuxer->Is169() ? 16.0 / 9.0 : 4.0 / 3.0;
}

// --- the machine as the player reads it ----------------------------------------

bool RemuxNavHelper::isInMenu() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Title set 0 counts as a menu here too, which inMenuMode does not check.
    return _machine.IsMenu() || _machine.GetRegisters().position.titleSet == 0;
}

int RemuxNavHelper::currentTitle() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _machine.GetRegisters().position.title;
}

int RemuxNavHelper::titleCount() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    const CTTSRPT* titles = const_cast<CDVDEmulator&>(_machine).GetVideoManager().GetTitleSearchPointers();
    return titles ? titles->GetCount() : 0;
}

int RemuxNavHelper::chapterCount(int title) const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return const_cast<CDVDEmulator&>(_machine).GetChapterCount(title);
}

int RemuxNavHelper::audioCount()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _machine.GetAudioCount();
}

int RemuxNavHelper::subpictureCount()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _machine.GetSubpictureCount();
}

int RemuxNavHelper::selectedAudio()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _machine.GetSelectedAudio();
}

int RemuxNavHelper::selectedSubpicture() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _selectedSubpicture;
}

int RemuxNavHelper::playbackPositionInTime()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return entryPosition();
}

int RemuxNavHelper::entryPosition()
{
    // A menu plays from its start, where its pictures and its highlight
    // begin, whatever time its resume point holds: a menu held at its last
    // picture has no highlight after it.
    return inMenuMode() ? 0 : _machine.GetPlayBackPositionInTime();
}

// --- buttons -----------------------------------------------------------------

int RemuxNavHelper::buttonCount() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _buttonCount;
}

int RemuxNavHelper::currentButton() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _currentButton;
}

void RemuxNavHelper::setDisplaySize(int width, int height)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (width > 0 && height > 0) {
        // Factors from display to picture pixels: a 720 pixel wide picture shown 1440 wide gives
        // 0.5, so a click at 300 means 150. Each run sets them back to 1, so the size must be
        // given again once the new resolution is known.
        _scaleX = double(_videoWidth) / width;
        _scaleY = double(_videoHeight) / height;
    } else {
        _scaleX = 1.0;
        _scaleY = 1.0;
    }
}

void RemuxNavHelper::toPicture(int& x, int& y) const
{
    x = static_cast<int>(x * _scaleX);
    y = static_cast<int>(y * _scaleY);
}

int RemuxNavHelper::buttonAt(int x, int y) const
{
    // Where buttons overlap, the one with the lowest number wins.
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        if (_buttons[i].contains(x, y))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool RemuxNavHelper::selectAtPos(int x, int y)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (_state != Playing)
        return false;
    toPicture(x, y);
    const int hit = buttonAt(x, y);
    // Pointing beside the buttons clears the highlight by choosing button 0, unless the highlight
    // is to be kept. Staying on the same button draws nothing anew.
    if (hit != _currentButton && (hit != 0 || !_keepHighlight))
        activateButton(hit, false);
    return hit != 0;
}

bool RemuxNavHelper::activateAtPos(int x, int y)
{
    // Held across both steps, so that no other thread can change the button between selecting and
    // pressing it.
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (!selectAtPos(x, y))
        return false;
    return activateButton();
}

bool RemuxNavHelper::activateButton()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (_state != Playing || _currentButton == 0)
        return false;
    setButtonHintMode(false);
    activateButton(_currentButton, true);
    // Taken before the run moves the machine, so that the menu can be restored if the chosen
    // content turns out to be unplayable.
    _menuBeforeChoice = resumeBlock();
    _activationPending = true;
    _hintArmed = false;
    runOnPool(-1);
    return true;
}

void RemuxNavHelper::selectRelativeButton(RelativeButton direction)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (_buttonCount <= 0 || _state != Playing)
        return;
    setButtonHintMode(false);
    // With nothing highlighted the move starts from button 1, so the key leads to that button's
    // neighbour.
    if (_currentButton == 0)
        _currentButton = 1;
    if (_currentButton < 1 || _currentButton > _buttonCount)
        return;
    const _DVDLOGBTN& entry = _machine.GetButtonTable()[_currentButton - 1];
    // Indexed by direction, so the order here has to match the values of RelativeButton. A
    // neighbour of 0 or beyond the button count is ignored below.
    const unsigned char neighbours[4] = {entry.up, entry.down, entry.left, entry.right};
    const int neighbour = neighbours[direction];
    if (neighbour >= 1 && neighbour <= _buttonCount)
        activateButton(neighbour, false);
}

int RemuxNavHelper::findButton(int x, int y, int maxDistance)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    toPicture(x, y);
    const int hit = buttonAt(x, y);
    if (hit != 0 || maxDistance == 0)
        return hit;
    int nearest = 0;
    // The limit is exclusive: with maxDistance 20, a centre 19 pixels away is found and one at 20
    // is not. It counts picture pixels, as the point has been converted already. Of equally near
    // buttons the first is kept.
    int nearestDistance = std::min(maxDistance, 10000);
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        const int distance = _buttons[i].distance(x, y);
        if (distance < nearestDistance) {
            nearest = static_cast<int>(i) + 1;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void RemuxNavHelper::activateButton(int number, bool action)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Recorded even without a decoder, since the next run needs the number whether or not a
    // highlight can be drawn.
    _currentButton = number;
    if (!_decoder)
        return;
    const bool known = number > 0 && number <= _buttonCount;
    if (known) {
        const _DVDLOGBTN& entry = _machine.GetButtonTable()[number - 1];
        // The upper 16 bits hold four colours and the lower 16 four contrasts, 4 bits each with
        // type 0 lowest. The word 0x3210F0F0 gives colours 0, 1, 2, 3 and contrasts 0, 15, 0, 15.
        const uint32_t word = action ? entry.action_color : entry.select_color;
        int colours[4];
        int contrasts[4];
        for (int type = 0; type < 4; ++type) {
            colours[type] = static_cast<int>((word >> (16 + 4 * type)) & 15);
            contrasts[type] = static_cast<int>((word >> (4 * type)) & 15);
        }
        _decoder->SetHighlightColors(colours, contrasts);
    }
    _decoder->DisplayFullSubpic();
    if (known) {
        const _DVDLOGBTN& entry = _machine.GetButtonTable()[number - 1];
        _decoder->SetButtonArea(entry.x_start, entry.y_start, entry.x_end, entry.y_end);
    }
    // Comes last, because in hint mode it overwrites the whole bitmap.
    dimSubPicture();
    if (_delegate)
        _delegate->subpictureChanged(this);
}

void RemuxNavHelper::setButtonHintMode(bool on)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    // Reached with the hint still armed, this means the viewer used the buttons unaided. The
    // stored "0" keeps init from arming the hint in later sessions.
    if (_hintArmed && !on) {
        _hintArmed = false;
        _item->manager->userData()->write(BUTTON_HINT_KEY, "0", false);
    }
    if (on != _hintMode) {
        _hintMode = on;
        if (_delegate)
            _delegate->buttonHintModeChanged(on);
    }
}

bool RemuxNavHelper::buttonHintMode() const
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    return _hintMode;
}

// --- sub-pictures --------------------------------------------------------------

void RemuxNavHelper::dimSubPicture()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (!_bitmap || !_hintMode || !inMenuMode())
        return;
    const int width = _bitmapWidth;
    const int height = _bitmapHeight;
    // The whole bitmap is filled first, and the buttons are then cut out of it.
    for (int i = 0; i < width * height; ++i)
        putPixel(_bitmap + 4 * i, dimmedPixel);
    for (const RemuxNavButton& button : _buttons) {
        const int left = button.x;
        const int top = button.y;
        // The last column and row inside the button: x 10 and width 5 give 14. The loops clip to
        // the bitmap, so a side that lies outside it gets no frame.
        const int right = button.x + button.width - 1;
        const int bottom = button.y + button.height - 1;
        for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y) {
            for (int x = std::max(left, 0); x <= std::min(right, width - 1); ++x) {
                unsigned char* pixel = _bitmap + 4 * (y * width + x);
                if (x == left || x == right || y == top || y == bottom)
                    putPixel(pixel, buttonFramePixel);
                else
                    pixel[3] = 0;
            }
        }
    }
}

void RemuxNavHelper::getSubpictureData(unsigned char** pixels, int& width, int& height)
{
    // Hands out the helper's own bitmap and not a copy; a later sub-picture step can replace it.
    // The pointer is null when nothing is shown.
    Poco::Mutex::ScopedLock lock(_navigationLock);
    *pixels = _bitmap;
    width = _bitmapWidth;
    height = _bitmapHeight;
}

void RemuxNavHelper::advanceSubpicture(int after)
{
    // A unit that never turns its display off (a caption shown until the
    // next one) keeps its picture until the next unit draws its own.
    if (after < 0 || !_bitmap || inMenuMode()) {
        resetSubpicture(after);
        return;
    }
    CSubpictureDecoder* next = GetSubpictureAfterTime(after);
    _nextSubpictureEvent = -1;
    if (!next) {
        // No further unit: the timer has nothing left to draw and the last picture stays up.
        _subpictureEvents = false;
        return;
    }
    // _bitmap still points at the picture of the old decoder, so that decoder is kept alive until
    // decodeNextSubpicture or resetSubpicture drops the picture.
    _shownDecoder.reset(_decoder);
    _decoder = next;
}

void RemuxNavHelper::decodeNextSubpicture()
{
    // The kept decoder can go now, since both branches below replace the pointer to its picture.
    _shownDecoder.reset();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    if (_decoder && _decoder->ProceedToNextSubpic(&pixels, &width, &height)) {
        _bitmap = pixels;
        _bitmapWidth = width;
        _bitmapHeight = height;
    } else {
        _bitmap = nullptr;
        _bitmapWidth = 0;
        _bitmapHeight = 0;
    }
}

void RemuxNavHelper::updateSubpictureData()
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    decodeNextSubpicture();
    dimSubPicture();
    if (_delegate)
        _delegate->subpictureChanged(this);
}

// A time of 0 or more is searched as given and forgets the pending event. A negative one means the
// pending event's time, else the player's position, or 0 without a delegate. Updates are switched
// off while the decoders are exchanged.
void RemuxNavHelper::resetSubpicture(int time)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (_delegate)
        _delegate->needUpdates(this, false);
    CSubpictureDecoder* found = nullptr;
    if (_selectedSubpicture >= 0) {
        int lookup = time;
        if (time >= 0) {
            _nextSubpictureEvent = -1;
        } else if (_nextSubpictureEvent >= 0) {
            lookup = _nextSubpictureEvent;
        } else {
            lookup = _delegate ? _delegate->getCurrentPosition() : 0;
        }
        found = GetSubpictureAfterTime(lookup);
    }
    // When a menu has no unit after a later time, the old decoder and picture stay, so that
    // activateButton can still draw highlights on them.
    if (found || time == 0 || !inMenuMode()) {
        _shownDecoder.reset();
        delete _decoder;
        _decoder = found;
        _bitmap = nullptr;
        _bitmapWidth = 0;
        _bitmapHeight = 0;
        // The picture shown so far is gone: a title's unit draws only at its
        // first event, so the menu's highlight must not stay until then. A
        // menu's new unit is drawn with its highlight right after this.
        if (_delegate && (!found || !inMenuMode()))
            _delegate->subpictureChanged(this);
    }
    _subpictureEvents = found != nullptr;
    if (_delegate)
        _delegate->needUpdates(this, true);
}

CSubpictureDecoder* RemuxNavHelper::GetSubpictureAfterTime(int time)
{
    Poco::Mutex::ScopedLock lock(_navigationLock);
    if (!_remuxer || _selectedSubpicture < 0)
        return nullptr;
    const int stream = _machine.GetStreamNumberForSubpicture(_selectedSubpicture);
    // Negative times become 0 before the conversion to unsigned, which would turn them into huge
    // ones. The caller owns the returned decoder.
    return _remuxer->GetSubpictureAfterTime(stream, static_cast<unsigned int>(std::max(time, 0)));
}

} // namespace Zida
