#pragma once

#include "playback/NavHelperDelegate.h"

#include <mutex>
#include <vector>

namespace RemuxTest {

// A player stand-in: records every call of the helper and answers with a
// position the test sets.
class RecordingDelegate : public Zida::NavHelperDelegate {
public:
    int getCurrentPosition() override;
    void needUpdates(Zida::RemuxNavHelper* helper, bool on) override;
    void subpictureChanged(Zida::RemuxNavHelper* helper) override;
    void navigationStateChanged(Zida::RemuxNavHelper::NavigationState state) override;
    void chapterChanged(int chapter) override;
    void buttonHintModeChanged(bool on) override;
    void changePlaybackPosition(int position) override;

    void setPosition(int position);
    std::vector<int> states() const;
    std::vector<int> chapters() const;
    std::vector<bool> hintModes() const;
    int subpictureChanges() const;
    bool updatesWanted() const;
    void clear();

    // Waits (bounded) until the states reported since the last clear end
    // with the given one.
    bool waitForState(int state) const;

private:
    mutable std::mutex lock;
    int position = 0;
    std::vector<int> stateLog;
    std::vector<int> chapterLog;
    std::vector<bool> hintLog;
    int subpictures = 0;
    bool updates = false;
};

} // namespace RemuxTest
