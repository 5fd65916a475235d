#pragma once
#include <cstddef>

// While an instance lives, every allocation of at least minBytes throws std::bad_alloc, as on a
// machine that has run out of memory, except for the first `granted` of them. Smaller allocations
// (test bookkeeping) still succeed.
class CFailingAllocations {
public:
    explicit CFailingAllocations(size_t minBytes, size_t granted = 0);
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;

private:
    size_t m_previous;
    size_t m_previousGranted;
};
