#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace chunk {

// Blocks of this size and more are mapped on their own, in large pages where the system has them:
// the file and the object data of a large object are written once right after they are made, and
// in small pages a 16 MiB block takes 4,096 page faults, which cost more than decoding it.
constexpr size_t kLargeBlockBytes = size_t(2) << 20;

// Throws std::bad_alloc when the memory cannot be had.
void* AllocateLargeBlock(size_t bytes);
void ReleaseLargeBlock(void* block, size_t bytes) noexcept;

} // namespace chunk

// Gives out the standard allocator's blocks (or, from chunk::kLargeBlockBytes on, blocks mapped on
// their own), but leaves the bytes of a block that is made or grown for writing as they are
// instead of zero-filling them: a chunk block is filled completely by a file read, a decoder or a
// builder right after, and zero-filling the megabytes of a large object first costs as much as a
// pass of the decoder.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (count >= chunk::kLargeBlockBytes / sizeof(T) && count <= SIZE_MAX / sizeof(T))
            return static_cast<T*>(chunk::AllocateLargeBlock(count * sizeof(T)));
        return std::allocator<T>::allocate(count);
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count >= chunk::kLargeBlockBytes / sizeof(T) && count <= SIZE_MAX / sizeof(T))
            chunk::ReleaseLargeBlock(block, count * sizeof(T));
        else
            std::allocator<T>::deallocate(block, count);
    }
    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a chunk block: a vector whose resize() leaves new bytes unset, so every resize
// must be followed by writing all of them. It converts to and from a plain byte vector, by
// copying, for code that holds bytes in one (tests, tools); the codec and the document work on
// it directly.
class ChunkBytes : public std::vector<uint8_t, UninitializedAllocator<uint8_t>> {
public:
    using Base = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;
    using Base::Base;
    ChunkBytes() = default;
    ChunkBytes(const std::vector<uint8_t>& bytes) : Base(bytes.begin(), bytes.end()) {}
    operator std::vector<uint8_t>() const { return std::vector<uint8_t>(begin(), end()); }

    friend bool operator==(const ChunkBytes& a, const ChunkBytes& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const ChunkBytes& a, const std::vector<uint8_t>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};
