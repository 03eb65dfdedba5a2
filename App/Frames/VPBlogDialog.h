#pragma once

#include "Layouts/BlogDialog.h"

#include "net/BlogPost.h"

#include <vector>

class wxWebViewEvent;

// Shows the service's news posts one at a time, each as the page at its
// address, with Previous and Next to page through them. Pages and links
// that ask for a new window open in the user's browser; only web addresses
// are loaded or handed on.
class VPBlogDialog : public BlogDialog {
public:
    explicit VPBlogDialog(wxWindow* parent);

    // Takes the posts as they are now and shows the first; an empty list
    // shows a note instead.
    void SetPostList(const Zida::BlogPostList* list);
    void DisplayPost(int index);

    int GetCurrentIndex() const { return m_currentIndex; }
    // The address loaded for the post on display; empty when none was.
    wxString GetDisplayedAddress() const { return m_displayedAddress; }

protected:
    void OnPrevBtnClicked(wxCommandEvent& event) override;
    void OnNextBtnClicked(wxCommandEvent& event) override;
    void OnCloseBtnClicked(wxCommandEvent& event) override;
    void OnWebViewNewWindow(wxWebViewEvent& event);
    void OnWebViewNavigating(wxWebViewEvent& event);

private:
    void ShowNote(const wxString& text);

    std::vector<Zida::BlogPost> m_posts;
    int m_currentIndex = 0;
    wxString m_displayedAddress;
};
