#pragma once
#include <cstddef>

// While an instance lives, every allocation of at least minBytes throws std::bad_alloc, as on a
// machine that has run out of memory. Smaller allocations (test bookkeeping) still succeed.
class CFailingAllocations {
public:
    explicit CFailingAllocations(size_t minBytes);
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;

private:
    size_t m_previous;
};
