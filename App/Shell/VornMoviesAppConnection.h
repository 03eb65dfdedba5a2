#pragma once

#include <wx/ipcbase.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

// Where the requests of other instances go, on the main thread: normally the
// application object's entry points.
struct LocalRequestTargets {
    std::function<void(const wxString& path)> openContentDiscPath;
    std::function<void(const wxString& action, const wxString& file)> executeLocalFileAction;
};

// One request of another instance of this program: a content disc path
// (topic "ContentDisc") or a file action (topic "LocalFileAction", the action
// and the file joined by ";"). Runs on the IPC server's thread; a request it
// accepts is handed to the main thread and delivered there.
class VornMoviesAppConnection {
public:
    static const wxString TOPIC_CONTENT_DISC;
    static const wxString TOPIC_LOCAL_FILE_ACTION;

    explicit VornMoviesAppConnection(LocalRequestTargets targets);
    virtual ~VornMoviesAppConnection();

    // False for an unknown topic and for a file action whose action the main
    // window does not know (another process must not make up actions); true
    // otherwise, also for an empty request, which is ignored.
    virtual bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format);

    static bool IsKnownTopic(const wxString& topic);
    static bool IsKnownAction(const wxString& action);
    // The format a message names by its number; wxIPC_INVALID for a number
    // that names none (the number comes from another process).
    static wxIPCFormat FormatFromNumber(std::uint32_t number);
    // The request's text by its format (UTF-8, UTF-32 or the C library's
    // multibyte text); empty for any other format.
    static wxString TextFromData(const void* data, size_t size, wxIPCFormat format);

private:
    LocalRequestTargets m_targets;
};
