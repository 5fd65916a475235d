#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/Parallel.h"

namespace {

// Every item is in exactly one slice, the slices are consecutive and in order, and their results
// come back in that order: for sizes around the slice minimum and the number of threads.
TEST(Parallel, SlicesCoverEveryItemOnceInOrder)
{
    const size_t threads = ParallelThreads();
    ASSERT_GE(threads, 1u);
    for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{63}, size_t{64}, size_t{65}, size_t{1000},
                               size_t{64} * threads - 1, size_t{64} * threads, size_t{64} * threads * 3 + 5}) {
        const size_t slices = SliceCount(count, 64);
        EXPECT_GE(slices, 1u) << count;
        EXPECT_LE(slices, threads) << count;
        if (count >= 64) {
            EXPECT_GE(count / slices, 64u) << count;
        }
        const auto ranges = MapSlices<std::pair<size_t, size_t>>(
            count, 64, [](size_t begin, size_t end) { return std::make_pair(begin, end); });
        ASSERT_EQ(ranges.size(), slices) << count;
        size_t next = 0;
        for (const auto& [begin, end] : ranges) {
            EXPECT_EQ(begin, next) << count;
            EXPECT_LE(begin, end) << count;
            next = end;
        }
        EXPECT_EQ(next, count);
    }
}

// The slices run at the same time: each waits until every one has started. The first runs on
// the calling thread, every other on a thread of its own.
TEST(Parallel, SlicesRunSideBySide)
{
    if (ParallelThreads() < 2)
        GTEST_SKIP() << "one processor";
    const size_t slices = SliceCount(ParallelThreads() * 10, 10);
    ASSERT_EQ(slices, ParallelThreads());
    std::atomic<size_t> started{0};
    std::vector<std::thread::id> ids(slices);
    std::vector<int> together(slices, 0);
    ForEachSlice(ParallelThreads() * 10, 10, [&](size_t slice, size_t, size_t) {
        ids[slice] = std::this_thread::get_id();
        ++started;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started < slices && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        together[slice] = started == slices;
    });
    EXPECT_EQ(together, std::vector<int>(slices, 1));
    EXPECT_EQ(ids[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), slices);
}

// A slice that throws does not stop the others, and its exception reaches the caller: the lowest
// slice's when several throw.
TEST(Parallel, AnExceptionOfASliceReachesTheCallerAfterEverySliceHasEnded)
{
    const size_t slices = SliceCount(ParallelThreads() * 10, 10);
    for (size_t first = 0; first < slices; ++first) {
        std::vector<int> done(slices, 0);
        try {
            ForEachSlice(ParallelThreads() * 10, 10, [&](size_t slice, size_t, size_t) {
                done[slice] = 1;
                if (slice >= first)
                    throw std::runtime_error(std::to_string(slice));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), std::to_string(first));
        }
        EXPECT_EQ(done, std::vector<int>(slices, 1));
    }
}

} // namespace
