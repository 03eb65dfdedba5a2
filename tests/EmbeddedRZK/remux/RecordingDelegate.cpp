/*
 * Keeps the helper's callbacks as logs, a counter and a flag behind one mutex, so they may arrive
 * on one thread while a test reads on another. The getters return copies made under the lock,
 * which later callbacks cannot change. clear() starts a new history but leaves the position and
 * the updates flag, which hold a latest value.
 */
#include "RecordingDelegate.h"

#include "support/Polling.h"

namespace RemuxTest {

int RecordingDelegate::getCurrentPosition()
{
    std::lock_guard<std::mutex> guard(lock);
    return position;
}

void RecordingDelegate::needUpdates(Zida::RemuxNavHelper*, bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    updates = on;
}

void RecordingDelegate::subpictureChanged(Zida::RemuxNavHelper*)
{
    std::lock_guard<std::mutex> guard(lock);
    ++subpictures;
}

void RecordingDelegate::navigationStateChanged(Zida::RemuxNavHelper::NavigationState state)
{
    std::lock_guard<std::mutex> guard(lock);
    stateLog.push_back(state);
}

void RecordingDelegate::chapterChanged(int chapter)
{
    std::lock_guard<std::mutex> guard(lock);
    chapterLog.push_back(chapter);
}

void RecordingDelegate::buttonHintModeChanged(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    hintLog.push_back(on);
}

// Requests to move are not recorded, and the position stays as setPosition last left it.
void RecordingDelegate::changePlaybackPosition(int)
{
}

void RecordingDelegate::setPosition(int value)
{
    std::lock_guard<std::mutex> guard(lock);
    position = value;
}

std::vector<int> RecordingDelegate::states() const
{
    std::lock_guard<std::mutex> guard(lock);
    return stateLog;
}

std::vector<int> RecordingDelegate::chapters() const
{
    std::lock_guard<std::mutex> guard(lock);
    return chapterLog;
}

std::vector<bool> RecordingDelegate::hintModes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return hintLog;
}

int RecordingDelegate::subpictureChanges() const
{
    std::lock_guard<std::mutex> guard(lock);
    return subpictures;
}

bool RecordingDelegate::updatesWanted() const
{
    std::lock_guard<std::mutex> guard(lock);
    return updates;
}

void RecordingDelegate::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    stateLog.clear();
    chapterLog.clear();
    hintLog.clear();
    subpictures = 0;
}

bool RecordingDelegate::waitForState(int state) const
{
    return VornTest::waitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        // The lock is released between polls, so callbacks can append meanwhile. Just the last
        // entry counts: a log of 1, 2 does not match 1.
        return !stateLog.empty() && stateLog.back() == state;
    });
}

} // namespace RemuxTest
