#pragma once

#include "Platform/LocalMessage.h"

#include <chrono>
#include <cstdint>
#include <string>

// A start's road to the instance of this user that already runs, without the
// toolkit: the instance lock and the local message socket in the user's local
// data folder. A start that finds the lock held hands its request over and
// ends; one that finds it free (or cannot ask it) starts on its own.
class InstanceHandOver {
public:
    // What one start asks of the running instance.
    struct Request {
        enum class Kind {
            None,           // a plain start
            ContentDisc,    // the path is a disc or folder
            LocalFileAction // the action on the file at the path
        };
        Kind kind = Kind::None;
        std::string action;
        std::string path;
    };

    enum class Outcome {
        HandedOver,   // the running instance took the request (a plain start: it runs and listens)
        TurnedDown,   // it runs and refused the request, as it refuses a made-up action
        NoAnswer,     // it has the request but gave no answer in time (stopped or
                      // wedged): it carries it out once it runs again, so the
                      // request is never sent twice; the start tells the user and ends
        NotReached,   // it runs but took no connection in time (stopped or wedged,
                      // its queue of connections full): the request never reached
                      // it; the start tells the user and ends
        NotListening, // the lock stayed held while nobody listened for the whole wait:
                      // an instance is still starting or ending; the window program
                      // waits on for it and says so
        StartOwn      // none runs (or none can be asked): the start goes on as the
                      // window program, which opens its own window when it takes
                      // the lock
    };

    // The topics of the local messages and the format of their text (the
    // toolkit's wxIPC_UTF8TEXT).
    static constexpr char TOPIC_CONTENT_DISC[] = "ContentDisc";
    static constexpr char TOPIC_LOCAL_FILE_ACTION[] = "LocalFileAction";
    static constexpr std::uint32_t UTF8_TEXT_FORMAT = 17;

    // The lock file and the socket file in the given folder, the lock named
    // after the application and the user.
    InstanceHandOver(const std::string& dataFolder, const std::string& userName);

    // How long a start waits without a word while the lock is held and
    // nobody listens: an end takes a few seconds, and a longer wait is
    // shown to the user.
    static constexpr std::chrono::seconds SILENT_WAIT{10};

    // Hands the request over, once. While the lock is held but nobody
    // listens (the running instance has not started its server yet, or it
    // has begun to end and no longer takes requests), asks again until the
    // lock goes (StartOwn) or the wait has passed (NotListening).
    Outcome handOver(const Request& request, std::chrono::milliseconds wait = SILENT_WAIT) const;
    // Whether a server listens on the socket now; a stopped one counts, its
    // system still takes connections for it.
    bool listens() const;

    // The message of a request (ContentDisc or LocalFileAction): the text in
    // UTF-8 with one terminating zero byte. A plain start sends an empty
    // request, which the running instance answers and ignores: the answer
    // tells a stopped instance from one that runs.
    static Platform::LocalMessage messageOf(const Request& request);

    const std::string& lockFile() const { return m_lockFile; }
    const std::string& socketFile() const { return m_socketFile; }

private:

    std::string m_lockFile;
    std::string m_socketFile;
};
