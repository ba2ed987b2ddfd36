#pragma once
// Counts every heap allocation of a benchmark binary by replacing the global operator new. Include it
// in exactly one source file per benchmark executable (each benchmark is a single source file).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Replacing global new with malloc and delete with free is the standard counting hook; GCC 12 still
// sees a mismatch in it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bench {
inline std::atomic<long> allocations{0};

inline long AllocationCount() { return allocations.load(std::memory_order_relaxed); }

// For libraries with their own allocation hooks (Bullet's btAlignedAllocSetCustom).
inline void* CountedMalloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
inline void CountedFree(void* p) { std::free(p); }
} // namespace bench

void* operator new(size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
