#pragma once

// Vectors whose large rooms are pages mapped for them alone, so that freeing
// one gives its memory back to the system at once (the heap may keep it).

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace gcode::detail {

template <class T>
struct MappedAllocator {
    using value_type = T;
    /// Rooms from this size on are mapped; smaller ones come from the heap.
    static constexpr std::size_t kMappedFrom = std::size_t(64) << 10;

    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
#ifdef __linux__
        if (bytes >= kMappedFrom) {
            void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
#endif
        return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
#ifdef __linux__
        if (bytes >= kMappedFrom) {
            ::munmap(p, bytes);
            return;
        }
#endif
        ::operator delete(p, bytes, std::align_val_t(alignof(T)));
    }
    friend bool operator==(const MappedAllocator&, const MappedAllocator&) { return true; }
};

template <class T>
using MappedVector = std::vector<T, MappedAllocator<T>>;

/// Empties a vector and gives its room back.
template <class V>
void giveBack(V& v)
{
    V().swap(v);
}

} // namespace gcode::detail
