/*
 * Stress tests for LockedValue and LockedSharedPtr, with several threads writing and reading the
 * same small arrays. Every value written has a form that can be recognised as whole, so a reader
 * can tell a mixed one without knowing which write it saw. Readers count violations in atomics,
 * which are checked after all threads have joined. A deadlock would show as a test that does not
 * end.
 */
#include "files/LockedSharedPtr.h"
#include "files/LockedValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Zida::LockedSharedPtr;
using Zida::LockedValue;

// Locked values side by side, as an item's members are, share their locks
// with one another: a value read while other threads replace it and its
// neighbours is always one of the whole values written, and a look under
// one value's lock never waits for a neighbour's writer for ever.
TEST(LockedValue, ReadsWholeValuesWhileNeighboursOnSharedLocksAreReplaced)
{
    constexpr int valueCount = 48;
    constexpr int rounds = 4000;
    // The two texts differ in letter and length, so a mixture of them equals neither.
    const std::string first(200, 'a');
    const std::string second(300, 'b');
    std::array<LockedValue<std::string>, valueCount> values;
    // Filled before any thread starts, since an empty string would be counted as torn.
    for (auto& value : values)
        value = first;
    std::atomic<int> torn{0};
    std::atomic<int> looks{0};

    std::vector<std::thread> threads;
    for (int writer = 0; writer < 3; ++writer)
        threads.emplace_back([&, writer] {
            // The step of 7 shares no factor with 48, so each writer visits every value once in 48
            // rounds, starting 0, 7, 14. The readers' step of 5 does the same in another order,
            // which makes them meet on changing neighbours.
            for (int round = 0; round < rounds; ++round)
                values[(round * 7 + writer) % valueCount] = round % 2 ? first : second;
        });
    for (int reader = 0; reader < 3; ++reader)
        threads.emplace_back([&, reader] {
            for (int round = 0; round < rounds; ++round) {
                // load gives the reader a string of its own to compare, while with below runs the
                // comparison on the stored text itself.
                const std::string read = values[(round * 5 + reader) % valueCount].load();
                if (read != first && read != second)
                    ++torn;
                const bool whole = values[(round + reader) % valueCount].with([&](const std::string& text) {
                    return text == first || text == second;
                });
                if (!whole)
                    ++torn;
                ++looks;
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(torn.load(), 0);
    // 3 * 4000 = 12000 looks show that each reader completed all its rounds.
    EXPECT_EQ(looks.load(), 3 * rounds);
}

TEST(LockedSharedPtr, ReadersKeepTheObjectTheyTookWhileItIsReplaced)
{
    constexpr int rounds = 4000;
    std::array<LockedSharedPtr<std::string>, 16> pointers;
    // Every pointer gets an object before the threads start, because the readers dereference
    // without a null check.
    for (auto& pointer : pointers)
        pointer = Poco::SharedPtr<std::string>(new std::string(100, 'x'));
    std::atomic<int> wrong{0};

    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer)
        threads.emplace_back([&, writer] {
            for (int round = 0; round < rounds; ++round)
                pointers[(round + writer) % pointers.size()] =
                    Poco::SharedPtr<std::string>(new std::string(100, round % 2 ? 'x' : 'y'));
        });
    for (int reader = 0; reader < 2; ++reader)
        threads.emplace_back([&, reader] {
            for (int round = 0; round < rounds; ++round) {
                // This copy holds a reference of its own, so the string outlives its replacement
                // in the array until the round ends.
                const Poco::SharedPtr<std::string> taken = pointers[(round * 3 + reader) % pointers.size()];
                const char letter = (*taken)[0];
                // Each string written is 100 times one letter, so another size or a second letter
                // means the object was changed or freed while held.
                if (taken->size() != 100 || std::count(taken->begin(), taken->end(), letter) != 100)
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
