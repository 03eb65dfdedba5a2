#include "OwnThreads.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

namespace VornTest {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<int> threads;
};

// Made on first use, since libraries may start threads while they load, and
// never destroyed, since threads may still end after the program's statics.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

// The layers our code starts its threads through: Poco's threads, pools and
// the servers that fill their pools, std::thread, the C library.
bool isThreadLayer(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    const char* name = slash != nullptr ? slash + 1 : file;
    for (const char* layer : {"libc.so", "libstdc++.so", "libPoco"}) {
        if (std::strncmp(name, layer, std::strlen(layer)) == 0)
            return true;
    }
    return false;
}

const void* programBase()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&programBase), &info);
    return info.dli_fbase;
}

// The stack starts in pthread_create below (and, under a sanitizer, in its
// stand-in for backtrace); its caller comes next.
bool startedByOurCode(void* const* frames, int count, const void* create)
{
    static const void* const program = programBase();
    int caller = 1;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) != 0 && info.dli_saddr == create)
            caller = i + 1;
    }
    for (int i = caller; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr)
            continue;
        if (info.dli_fbase == program)
            return true;
        if (!isThreadLayer(info.dli_fname))
            return false;
    }
    return true;
}

// What a thread of ours runs; its creator waits until it is registered,
// so that a thread counts from the moment pthread_create returns.
struct Start {
    void* (*routine)(void*);
    void* argument;
    sem_t registered;
};

// Keeps the thread in the registry while its routine runs, also when it
// ends through pthread_exit or a cancellation, which unwind the stack.
class Registration {
public:
    Registration()
        : m_id(gettid())
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().threads.push_back(m_id);
    }
    ~Registration()
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto& threads = registry().threads;
        threads.erase(std::find(threads.begin(), threads.end(), m_id));
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    const int m_id;
};

void* runOwnThread(void* argument)
{
    auto* start = static_cast<Start*>(argument);
    void* (*const routine)(void*) = start->routine;
    void* const routineArgument = start->argument;
    Registration registration;
    sem_post(&start->registered);
    return routine(routineArgument);
}

std::string nameOf(int thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

} // namespace

std::vector<int> OwnThreads::running()
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().threads;
}

std::string OwnThreads::describe(const std::vector<int>& threads)
{
    std::string text;
    for (int thread : threads)
        text += (text.empty() ? "" : ", ") + std::to_string(thread) + " " + nameOf(thread);
    return text;
}

} // namespace VornTest

// Every thread of the program starts here: the sanitizers' and the C
// library's pthread_create come next in the lookup order.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    void* frames[64];
    const int count = backtrace(frames, 64);
    if (!VornTest::startedByOurCode(frames, count, reinterpret_cast<const void*>(&pthread_create)))
        return next(thread, attributes, routine, argument);
    VornTest::Start start{routine, argument, {}};
    sem_init(&start.registered, 0, 0);
    const int result = next(thread, attributes, &VornTest::runOwnThread, &start);
    if (result == 0) {
        while (sem_wait(&start.registered) != 0 && errno == EINTR) {
        }
    }
    sem_destroy(&start.registered);
    return result;
}
