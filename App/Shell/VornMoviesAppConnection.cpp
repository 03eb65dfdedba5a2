/*
 * Takes the requests another process sends over the local IPC and turns them into calls on the
 * application. OnExecute checks the topic, decodes the bytes with TextFromData, splits a file
 * request into action and file, and queues the matching target. Its result tells only whether the
 * request was accepted, since the target runs later from the event loop.
 */
#include "Shell/VornMoviesAppConnection.h"

#include "Front/InstanceHandOver.h"

#include <wx/app.h>

#include <cstdint>
#include <cstring>
#include <utility>

const wxString VornMoviesAppConnection::TOPIC_CONTENT_DISC = InstanceHandOver::TOPIC_CONTENT_DISC;
const wxString VornMoviesAppConnection::TOPIC_LOCAL_FILE_ACTION = InstanceHandOver::TOPIC_LOCAL_FILE_ACTION;

VornMoviesAppConnection::VornMoviesAppConnection(LocalRequestTargets targets)
    : m_targets(std::move(targets))
{
}

VornMoviesAppConnection::~VornMoviesAppConnection() = default;

bool VornMoviesAppConnection::IsKnownTopic(const wxString& topic)
{
    return topic == TOPIC_CONTENT_DISC || topic == TOPIC_LOCAL_FILE_ACTION;
}

bool VornMoviesAppConnection::IsKnownAction(const wxString& action)
{
    // The actions the main window runs on a file.
    return action == "play" || action == "export" || action == "burn" || action == "download";
}

wxIPCFormat VornMoviesAppConnection::FormatFromNumber(std::uint32_t number)
{
    // Holding a number outside the enumeration's values in it is undefined.
    return number <= wxIPC_PRIVATE ? static_cast<wxIPCFormat>(number) : wxIPC_INVALID;
}

// Malformed UTF-8 and formats without a case here both come back as an empty string, which
// OnExecute acknowledges without queueing anything.
wxString VornMoviesAppConnection::TextFromData(const void* data, size_t size, wxIPCFormat format)
{
    const char* bytes = static_cast<const char*>(data);
    switch (format) {
    case wxIPC_UTF8TEXT:
        return wxString::FromUTF8(bytes, size);
    case wxIPC_UTF32TEXT: {
        // Four bytes per character; a trailing partial character is dropped
        // and what is no character becomes the replacement character.
        wxString text;
        for (size_t offset = 0; offset + 4 <= size; offset += 4) {
            std::uint32_t character;
            // Copied rather than read through a cast pointer, as the buffer need not be aligned
            // for 32-bit access.
            std::memcpy(&character, bytes + offset, 4);
            const bool valid = character <= 0x10FFFF && !(character >= 0xD800 && character <= 0xDFFF);
            text += wxUniChar(valid ? character : 0xFFFD);
        }
        return text;
    }
    case wxIPC_TEXT:
        return wxString(bytes, wxConvLibc, size);
    default:
        return wxString();
    }
}

bool VornMoviesAppConnection::OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format)
{
    if (!IsKnownTopic(topic))
        return false;
    wxString text = TextFromData(data, size, format);
    if (text.empty())
        return true;
    // The sender's terminating zero is not part of the request.
    const size_t zero = text.find(wxUniChar(0));
    if (zero != wxString::npos)
        text.Truncate(zero);
    if (topic == TOPIC_CONTENT_DISC) {
        // Targets and text are captured by value: the connection and its buffer may be gone when
        // the call runs.
        wxTheApp->CallAfter([targets = m_targets, text] { targets.openContentDiscPath(text); });
        return true;
    }
    // Only the first semicolon separates, so "play;/a;b" gives the action "play" and the file
    // "/a;b". Without one, the whole text is the action and the file is empty.
    const size_t separator = text.find(';');
    const wxString action = text.substr(0, separator);
    const wxString file = separator == wxString::npos ? wxString() : text.substr(separator + 1);
    // Checked before queueing, so that the sender still learns of the refusal.
    if (!IsKnownAction(action))
        return false;
    wxTheApp->CallAfter([targets = m_targets, action, file] { targets.executeLocalFileAction(action, file); });
    return true;
}
