#pragma once

#include "Export/ActionProgressHelper.h"

#include <functional>
#include <memory>

class ContentFolderMove;

// Copies what renaming could not move of the content folder (files on
// another volume) behind the progress dialog of the long file actions.
// When every file is in the new folder, the new folder becomes the content
// folder; when the copy fails or the user cancels, every file goes back to
// the old folder and the library takes the old folder up again.
class ContentFolderMoveAction : public ActionProgressHelper {
public:
    // activate switches the library to the new folder, restore back to the
    // old one; both run on the worker thread.
    ContentFolderMoveAction(wxWindow* parent, std::shared_ptr<ContentFolderMove> move, std::function<void()> activate,
                            std::function<void()> restore);

protected:
    void DoAction() override;
    void ShowResult() override;

private:
    std::shared_ptr<ContentFolderMove> m_move;
    std::function<void()> m_activate;
    std::function<void()> m_restore;
};
