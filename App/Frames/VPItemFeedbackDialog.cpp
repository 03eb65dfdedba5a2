/*
 * Lets the user rate an item with stars and share it. A click on a star goes to the item at once,
 * while Share starts a background task and leaves the dialog open until TaskFinished handles the
 * outcome. SetContentItem must come first for either to have an effect. The item is only pointed
 * to, so it must outlive its use here.
 */
#include "Frames/VPItemFeedbackDialog.h"

#include "Components/ShareInformationTask.h"
#include "Components/WebLink.h"
#include "Components/ResourceUtil.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cmath>

VPItemFeedbackDialog::VPItemFeedbackDialog(wxWindow* parent)
    : ItemFeedbackDialog(parent, wxID_ANY, _("Rate and Share"), wxDefaultPosition, wxSize(-1, -1))
    , ContentTaskHelper(this)
{
    Init();
}

VPItemFeedbackDialog::VPItemFeedbackDialog(wxWindow* parent, Zida::ContentManager& manager)
    : ItemFeedbackDialog(parent, wxID_ANY, _("Rate and Share"), wxDefaultPosition, wxSize(-1, -1))
    , ContentTaskHelper(this, manager)
{
    Init();
}

VPItemFeedbackDialog::~VPItemFeedbackDialog()
{
    // Before any part of the dialog goes: a task notification running on a
    // pool thread is waited for, and none follows.
    unsubscribe();
}

void VPItemFeedbackDialog::Init()
{
    wxLogNull quiet; // a missing picture leaves its place empty
    m_emptyStar = GetBitmapFromResource("StarEmptyLarge", 0);
    m_fullStar = GetBitmapFromResource("StarFullLarge", 0);
    m_sdbSizerOK->SetDefault();
    m_sdbSizerOK->SetLabel(_("Share"));
    m_pictureBitmap->SetBitmap(GetBitmapFromResource("social_share", 0));
}

void VPItemFeedbackDialog::SetAutoFeedback(bool automatic)
{
    // Visibility also serves as the state: OnDialogClose heeds the box only while it is shown.
    m_doNotAskCheckBox->Show(automatic);
    Layout();
}

// The item must not be null, as it is read at once.
void VPItemFeedbackDialog::SetContentItem(Zida::ContentItem* item)
{
    m_item = item;
    // Part of a star counts as a whole one: a rating of 3.2 shows four full stars, and 0 shows
    // none.
    ShowRating(static_cast<int>(std::ceil(item->getUserRating())));
    m_itemTitleText->SetLabelText(wxStrFromStd(item->Title));
    m_contentPanel->Layout();
    Fit();
}

wxBitmap VPItemFeedbackDialog::GetStarImage(bool full) const
{
    return full ? m_fullStar : m_emptyStar;
}

// With a value of 3, the stars 1 to 3 are full and the rest empty. Only the pictures change, not
// the item's rating.
void VPItemFeedbackDialog::ShowRating(int stars)
{
    for (int k = 1; k <= STAR_COUNT; ++k)
        m_stars[k - 1]->SetBitmap(GetStarImage(stars >= k));
}

// One handler serves the whole row: the star clicked is found by comparing the event's object, and
// its place, counted from 1, is the rating.
void VPItemFeedbackDialog::RatingLeftDown(wxMouseEvent& event)
{
    for (int k = 1; k <= STAR_COUNT; ++k) {
        if (event.GetEventObject() != m_stars[k - 1])
            continue;
        ShowRating(k);
        if (m_item)
            m_item->setUserRating(k);
    }
}

void VPItemFeedbackDialog::OnOKButtonClick(wxCommandEvent&)
{
    if (!m_item)
        return;
    // The service is asked on the task pool; Share waits for the answer.
    m_sdbSizerOK->Disable();
    // Monitoring begins before the task starts, so that even a task that ends quickly is noticed.
    monitorTask(ShareInformationTask::NAME);
    contentManager()->start(new ShareInformationTask(*m_item));
}

void VPItemFeedbackDialog::TaskFinished()
{
    m_sdbSizerOK->Enable();
    // A failed task leaves the dialog open with Share enabled again; the other outcomes below end
    // it.
    if (taskFailed()) {
        // The user may try again or cancel.
        wxLogError("%s", GetFailMsg());
        return;
    }
    // After a success the task's message is not an error text but the address to open.
    if (taskResult() == Zida::ContentTask::Succeeded)
        WebLink::Open(GetFailMsg());
    else
        wxLogError("%s", _("Could not retrieve share information"));
    EndDialog(wxID_OK);
}

void VPItemFeedbackDialog::OnDialogClose(wxCloseEvent& event)
{
    if (m_item && m_doNotAskCheckBox->IsShown() && m_doNotAskCheckBox->GetValue())
        m_item->setUserFeedbackIgnore(true);
    // Skipping the event lets the normal closing of the dialog go on.
    event.Skip();
}
