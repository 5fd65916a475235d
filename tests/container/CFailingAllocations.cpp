/*
 * Replaces the global operator new and delete so that large allocations can be made to fail on
 * demand. An instance swaps its limits into two process-wide atomics and its destructor puts the
 * previous ones back, so nested instances have to end in reverse order.
 */
#include "CFailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::atomic<size_t> g_failFrom{std::numeric_limits<size_t>::max()};
std::atomic<size_t> g_granted{0};
}

CFailingAllocations::CFailingAllocations(size_t minBytes, size_t granted)
    : m_previous(g_failFrom.exchange(minBytes)), m_previousGranted(g_granted.exchange(granted))
{
}

CFailingAllocations::~CFailingAllocations()
{
    g_failFrom.store(m_previous);
    g_granted.store(m_previousGranted);
}

// The replaceable global allocation functions of this test program. Array and nothrow forms
// forward to this one in the standard library.
void* operator new(std::size_t size)
{
    if (size >= g_failFrom.load(std::memory_order_relaxed)) {
        size_t granted = g_granted.load();
        // Takes one grant per allocation even when threads compete; a failed exchange reloads
        // granted.
        while (granted > 0 && !g_granted.compare_exchange_weak(granted, granted - 1)) {
        }
        if (granted == 0)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
