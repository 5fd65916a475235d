#pragma once
#include <cstddef>
#include <functional>
#include <vector>

// Work over many independent items (sprites, pictures, files) spread over a few threads. The items
// are cut into consecutive slices, one thread each, the calling thread taking the first; results
// kept per slice and joined in slice order come out exactly as one thread's would.

// The threads the work may use: the processors the system reports, at most 8, at least 1.
size_t ParallelThreads();

// How many slices count items make when no slice may have fewer than minimum (at least one slice,
// at most ParallelThreads()).
size_t SliceCount(size_t count, size_t minimum);

// Calls work(slice, begin, end) for each of SliceCount(count, minimum) slices of [0, count), each
// on a thread of its own, and returns when all are done. Where the system cannot start a thread,
// its slice runs on the calling thread. An exception thrown by work is thrown here once every
// slice has ended (that of the lowest slice, if several throw).
void ForEachSlice(size_t count, size_t minimum,
                  const std::function<void(size_t slice, size_t begin, size_t end)>& work);

// The results of work(begin, end) over the slices, in their order.
template <typename Result, typename Work>
std::vector<Result> MapSlices(size_t count, size_t minimum, Work&& work)
{
    std::vector<Result> results(SliceCount(count, minimum));
    ForEachSlice(count, minimum, [&](size_t slice, size_t begin, size_t end) { results[slice] = work(begin, end); });
    return results;
}
