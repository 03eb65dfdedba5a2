/*
 * Runs the copying part of a content folder move behind the progress dialog. DoAction has the
 * shared move copy its leftovers and then calls one of the two callbacks: activate once everything
 * has arrived, restore after a failure or a cancel.
 */
#include "Export/ContentFolderMoveAction.h"

#include "ContentFolderMove.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

ContentFolderMoveAction::ContentFolderMoveAction(wxWindow* parent, std::shared_ptr<ContentFolderMove> move,
                                                 std::function<void()> activate, std::function<void()> restore)
    : ActionProgressHelper(parent)
    , m_move(std::move(move))
    , m_activate(std::move(activate))
    , m_restore(std::move(restore))
{
    m_title = _("Moving Content");
    m_message = _("Moving content to folder...");
}

void ContentFolderMoveAction::DoAction()
{
    SendProgress(0);
    if (m_move->copyLeftovers([this](int percent) { SendProgress(percent); }, m_cancelled)) {
        m_activate();
        return;
    }
    m_restore();
    // Empty after a cancel, for which the move sets no text.
    m_errorText = m_move->errorText();
}

void ContentFolderMoveAction::ShowResult()
{
    wxMessageBox(_("Content moved to folder"), _("Information"), wxOK | wxCENTRE | wxICON_INFORMATION);
}
