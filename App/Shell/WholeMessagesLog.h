#pragma once

#include <wx/log.h>

#include <wx/generic/logg.h>

// The application's log window: every message is shown whole, each in a
// message box of its own with its own kind (warning or error), one box at a
// time. The toolkit's own gathers the messages of a moment into one list
// whose rows are a single line each, cut with "...", so that only Details
// and Save gave the whole text; and it drops what is logged while its
// window shows.
class WholeMessagesLog : public wxLogGui {
public:
    void Flush() override;

private:
    bool m_showing = false;
};
