#pragma once

#include "Layouts/ItemFeedbackDialog.h"

#include "Components/ContentTaskHelper.h"

namespace Zida {
class ContentItem;
class ContentManager;
}

// Rates one item with one to five stars (stored at once, in the item's
// user data) and shares it: Share asks the service for the item's share
// page as a content task and opens it in the browser. After playback it
// also offers "Do not ask me again", which takes effect through the close
// box. Ends with wxID_OK after Share, unless the share request failed.
class VPItemFeedbackDialog : public ItemFeedbackDialog, public ContentTaskHelper {
public:
    explicit VPItemFeedbackDialog(wxWindow* parent);
    VPItemFeedbackDialog(wxWindow* parent, Zida::ContentManager& manager);
    ~VPItemFeedbackDialog() override;

    void SetAutoFeedback(bool automatic);
    // The caller keeps the item alive while the dialog shows.
    void SetContentItem(Zida::ContentItem* item);
    void ShowRating(int stars);
    wxBitmap GetStarImage(bool full) const;

    void TaskFinished() override;

protected:
    void OnDialogClose(wxCloseEvent& event) override;
    void RatingLeftDown(wxMouseEvent& event) override;
    void OnOKButtonClick(wxCommandEvent& event) override;

private:
    void Init();

    Zida::ContentItem* m_item = nullptr;
    wxBitmap m_emptyStar;
    wxBitmap m_fullStar;
};
