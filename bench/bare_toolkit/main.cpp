// The anchor of StartupBench: the smallest toolkit program that shows a
// frame, linked against nothing but the toolkit. Prints "ready" once the
// frame is on the screen and ends at once.

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdlib>
#include <iostream>

namespace {

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare", wxDefaultPosition, wxSize(1024, 700));
        frame->Show();
        m_timer.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) {
            if (!frame->IsShownOnScreen())
                return;
            std::cout << "ready bare" << std::endl;
            std::_Exit(0);
        });
        m_timer.Start(2);
        return true;
    }

private:
    wxTimer m_timer;
};

} // namespace

wxIMPLEMENT_APP(BareApp);
