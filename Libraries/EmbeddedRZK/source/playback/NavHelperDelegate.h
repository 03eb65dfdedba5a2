#pragma once

#include "playback/RemuxNavHelper.h"

#include <string>

namespace Zida {

// What the remux navigation helper asks of the player. Calls arrive on
// whatever thread the helper runs on at that moment (the player's timer or
// a pool thread); the player only queues work from them and never touches
// its windows there.
class NavHelperDelegate {
public:
    virtual ~NavHelperDelegate();

    // The player's position in milliseconds on the stream's timeline.
    virtual int getCurrentPosition() = 0;
    // true: call updatePlayPosition every 125 ms; false: stop those calls.
    virtual void needUpdates(RemuxNavHelper* helper, bool on) = 0;
    // The sub-picture bitmap changed; read it with getSubpictureData now.
    virtual void subpictureChanged(RemuxNavHelper* helper) = 0;
    // 2: load the helper's stream; 3: playback started; 1: release the
    // movie; 0: playback ended.
    virtual void navigationStateChanged(RemuxNavHelper::NavigationState state) = 0;
    virtual void chapterChanged(int chapter);
    virtual void buttonHintModeChanged(bool on);
    // Seek to this position.
    virtual void changePlaybackPosition(int position);
    // What a menu button chose cannot be played, for this reason; the menu
    // is prepared again (state 2 follows) unless it fails too (state 0).
    virtual void choiceFailed(const std::string& reason);
};

} // namespace Zida
