#include "framework/Parallel.h"

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

namespace {

constexpr size_t kMaxThreads = 8;

} // namespace

size_t ParallelThreads()
{
    static const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    return threads;
}

size_t SliceCount(size_t count, size_t minimum)
{
    return std::clamp<size_t>(count / std::max<size_t>(minimum, 1), 1, ParallelThreads());
}

void ForEachSlice(size_t count, size_t minimum, const std::function<void(size_t slice, size_t begin, size_t end)>& work)
{
    // Fixed arrays: nothing here allocates, so only starting a thread can fail.
    const size_t slices = SliceCount(count, minimum);
    std::array<std::exception_ptr, kMaxThreads> failures;
    std::array<std::thread, kMaxThreads> threads;
    // Slice i covers [count * i / slices, count * (i + 1) / slices): their sizes differ by one at most.
    auto run = [&](size_t slice) {
        try {
            work(slice, count * slice / slices, count * (slice + 1) / slices);
        } catch (...) {
            failures[slice] = std::current_exception();
        }
    };
    for (size_t slice = 1; slice < slices; ++slice) {
        try {
            threads[slice] = std::thread(run, slice);
        } catch (...) {
            // Run after the first slice, below.
        }
    }
    run(0);
    for (size_t slice = 1; slice < slices; ++slice) {
        if (threads[slice].joinable())
            threads[slice].join();
        else
            run(slice);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
