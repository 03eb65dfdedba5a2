#pragma once

#include <wx/log.h>

#include <string>
#include <vector>

namespace VornTest {

// Collects the toolkit's log messages of the main thread while it lives.
class LogCapture : public wxLog {
public:
    LogCapture() : _previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(_previous); }

    const std::vector<std::string>& errors() const { return _errors; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error)
            _errors.push_back(message.ToStdString());
    }

private:
    wxLog* _previous;
    std::vector<std::string> _errors;
};

} // namespace VornTest
