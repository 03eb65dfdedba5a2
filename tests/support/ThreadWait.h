#pragma once

#include <sys/types.h>

#include <set>

namespace VornTest {

// What a thread of this process waits for now, as the kernel tells it
// (/proc/self/task/<id>/syscall): a test that must show that a thread did
// nothing more waits until the thread has gone to wait again, then looks.
// A lock is a mutex taken by another thread; a condition is an event or a
// condition variable, with a deadline when the wait is timed. Throws
// std::runtime_error when the kernel does not tell.
enum class ThreadWait { None, Lock, Condition, ConditionWithDeadline, Ended };

ThreadWait threadWait(pid_t thread);

// The calling thread's id, as the kernel numbers it.
pid_t currentThread();

// The ids of the process's threads now.
std::set<pid_t> processThreads();

} // namespace VornTest
