#pragma once

#include <string>

namespace Zida {

class ContentItem;

// One command the main window offers for the selected item: its label in
// the user's language and whether it can be used now. Built afresh each
// time the commands are laid out, so it carries no state between uses.
class ContentItemAction {
public:
    enum ActionType {
        Play = 0,
        Burn = 1,
        Export = 2,
        CopyToDevice = 3,
        Remove = 4,
        StartDownload = 5,
        RateAndShare = 6
    };

    // Without an item every command is disabled.
    ContentItemAction(const ContentItem* item, ActionType type);

    // Recomputes label and enabled from the item's current state.
    void init();

    const ContentItem* item;
    ActionType type;
    std::string label;
    bool enabled = false;

private:
    std::string removeLabel() const;
};

} // namespace Zida
