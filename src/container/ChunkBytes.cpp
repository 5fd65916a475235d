#include "container/ChunkBytes.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#define CORVANE_MAP_LARGE_BLOCKS 1
#endif
// Under AddressSanitizer every block stays on the heap, where reads past its end are caught.
#if defined(__SANITIZE_ADDRESS__)
#undef CORVANE_MAP_LARGE_BLOCKS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef CORVANE_MAP_LARGE_BLOCKS
#endif
#endif

namespace chunk {

#if defined(CORVANE_MAP_LARGE_BLOCKS)

namespace {

// Large pages are 2 MiB on the machines this runs on; a mapping starts on one of their bounds so
// that every whole large page of it can be one.
constexpr size_t kLargePage = size_t(2) << 20;

size_t MappedSize(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

} // namespace

void* AllocateLargeBlock(size_t bytes)
{
    if (bytes > SIZE_MAX - 2 * kLargePage)
        throw std::bad_alloc();
    const size_t size = MappedSize(bytes);
    // Mapped with a large page to spare, then cut to start on a large-page bound.
    const size_t reserved = size + kLargePage;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned != start)
        ::munmap(mapped, aligned - start);
    const size_t after = start + reserved - (aligned + size);
    if (after != 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), after);
    // Only advice: where large pages are off, the block has small ones.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void ReleaseLargeBlock(void* block, size_t bytes) noexcept
{
    if (block != nullptr)
        ::munmap(block, MappedSize(bytes));
}

#else

void* AllocateLargeBlock(size_t bytes) { return ::operator new(bytes); }

void ReleaseLargeBlock(void* block, size_t) noexcept { ::operator delete(block); }

#endif

} // namespace chunk
