#include "CFailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::atomic<size_t> g_failFrom{std::numeric_limits<size_t>::max()};
}

CFailingAllocations::CFailingAllocations(size_t minBytes) : m_previous(g_failFrom.exchange(minBytes)) {}

CFailingAllocations::~CFailingAllocations() { g_failFrom.store(m_previous); }

// The replaceable global allocation functions of this test program. Array and nothrow forms
// forward to this one in the standard library.
void* operator new(std::size_t size)
{
    if (size >= g_failFrom.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
