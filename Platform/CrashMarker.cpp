#include "Platform/CrashMarker.h"

#include "Platform/PrivateFiles.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>

namespace Platform {
namespace CrashMarker {

namespace {

constexpr std::size_t PathCapacity = 1024;
constexpr std::size_t TextCapacity = 128;
constexpr int MaxFrames = 64;

// Filled by arm() on the main thread, only read in the signal handler.
char reportFolder[PathCapacity];
char markerFile[PathCapacity];
char applicationName[TextCapacity];
char versionText[TextCapacity];
volatile bool armed = false;
// Set by the first fatal end: a report is written once, also when the
// handler itself aborts or a terminate ends in SIGABRT.
std::atomic_flag reported = ATOMIC_FLAG_INIT;

// The marker file has one user at a time. A start takes the marker an
// earlier run left while this process's own fatal end may be written on
// another thread: a take after that write would remove the marker meant for
// the next start, and a write in the middle of a take would be read or
// removed by it.
enum MarkerUse { MarkerFree, MarkerTaking, MarkerWritten };
std::atomic<int> markerUse{MarkerFree};
std::atomic<pthread_t> takingThread{};

struct FatalSignal {
    int number;
    const char* reason;
};

constexpr FatalSignal FatalSignals[] = {
    {SIGSEGV, "fatal signal SIGSEGV (segmentation fault)"},
    {SIGBUS, "fatal signal SIGBUS (bus error)"},
    {SIGILL, "fatal signal SIGILL (illegal instruction)"},
    {SIGFPE, "fatal signal SIGFPE (arithmetic exception)"},
    {SIGABRT, "fatal signal SIGABRT (abort)"},
};

// The handlers' own stack: a stack overflow leaves none to run on.
alignas(16) char signalStack[64 * 1024];

void copyText(char* target, std::size_t capacity, const std::string& text)
{
    const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// A fixed-size text built without allocation.
class SignalText {
public:
    void add(const char* text)
    {
        while (*text != '\0' && length < sizeof(buffer) - 1)
            buffer[length++] = *text++;
        buffer[length] = '\0';
    }

    void add(unsigned long long number)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        char reversed[24];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        add(reversed);
    }

    const char* text() const { return buffer; }
    std::size_t size() const { return length; }

private:
    char buffer[PathCapacity + 256] = {};
    std::size_t length = 0;
};

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the marker this process's own before the handler writes it. A take
// in progress on another thread ends first (it only reads and removes a
// small file); one that this very thread was interrupted in never resumes,
// as the process ends.
void claimMarker()
{
    int expected = MarkerFree;
    while (!markerUse.compare_exchange_weak(expected, MarkerWritten)) {
        if (expected == MarkerWritten)
            return;
        if (pthread_equal(takingThread.load(), pthread_self())) {
            markerUse.store(MarkerWritten);
            return;
        }
        expected = MarkerFree;
    }
}

void writeOnce(const char* reason)
{
    if (!reported.test_and_set())
        writeFromSignalHandler(reason);
}

// Ends the process by the signal, whoever handles it now: a library that
// installed its handler after ours (the web view's script engine does) calls
// ours from its own, with the signal blocked, and a signal raised there
// would only reach its handler again once both return, and again, for ever.
// The default action is set and the signal let through here, so the raise
// ends the process before it returns; should it return all the same, the
// process ends with the status a shell gives a death by that signal.
void endBySignal(int number)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);
}

void onFatalSignal(int number)
{
    const char* reason = "fatal signal";
    for (const FatalSignal& fatal : FatalSignals) {
        if (fatal.number == number)
            reason = fatal.reason;
    }
    writeOnce(reason);
    endBySignal(number);
}

std::string readAndRemove(const std::string& markerPath)
{
    std::ifstream marker(markerPath);
    if (!marker)
        return std::string();
    std::string report;
    std::getline(marker, report);
    marker.close();
    ::unlink(markerPath.c_str());
    return report;
}

void onTerminate()
{
    writeOnce("std::terminate (an exception nobody caught, or a broken exception rule)");
    std::abort();
}

} // namespace

void arm(const std::string& folder, const std::string& markerPath, const std::string& application,
         const std::string& version)
{
    try {
        createPrivateFolder(folder);
    } catch (const Poco::Exception&) {
        // The report then cannot be written; the handler finds that out.
    }
    copyText(reportFolder, PathCapacity, folder);
    copyText(markerFile, PathCapacity, markerPath);
    copyText(applicationName, TextCapacity, application);
    copyText(versionText, TextCapacity, version);
    // backtrace() loads its unwinder on the first call, which allocates:
    // that first call happens here, not in the handler.
    void* frames[1];
    backtrace(frames, 1);
    armed = true;
}

bool writeFromSignalHandler(const char* reason)
{
    if (!armed)
        return false;
    const unsigned long long now = static_cast<unsigned long long>(time(nullptr));
    const unsigned long long pid = static_cast<unsigned long long>(getpid());

    SignalText path;
    path.add(reportFolder);
    path.add("/");
    path.add(applicationName);
    path.add("_");
    path.add(now);
    path.add("_");
    path.add(pid);
    path.add(".crash");

    const int report = ::open(path.text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (report < 0)
        return false;
    SignalText header;
    header.add("Process: ");
    header.add(applicationName);
    header.add(" [");
    header.add(pid);
    header.add("]\nVersion: ");
    header.add(versionText);
    header.add("\nTime: ");
    header.add(now);
    header.add(" (seconds since 1970, UTC)\nReason: ");
    header.add(reason);
    header.add("\n\nCall stack:\n");
    bool written = writeAll(report, header.text(), header.size());
    void* frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);
    backtrace_symbols_fd(frames, count, report);
    ::close(report);

    claimMarker();
    const int marker = ::open(markerFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (marker >= 0) {
        written = writeAll(marker, path.text(), path.size()) && written;
        ::close(marker);
    }
    return written;
}

void catchFatalEnds()
{
    stack_t stack {};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof(signalStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const FatalSignal& fatal : FatalSignals)
        sigaction(fatal.number, &action, nullptr);
    std::set_terminate(onTerminate);
}

std::string takeMarker(const std::string& markerPath)
{
    takingThread.store(pthread_self());
    int expected = MarkerFree;
    // A marker this process wrote names its own report: it is the next
    // start's to offer.
    if (!markerUse.compare_exchange_strong(expected, MarkerTaking))
        return std::string();
    const std::string report = readAndRemove(markerPath);
    markerUse.store(MarkerFree);
    return report;
}

} // namespace CrashMarker
} // namespace Platform
