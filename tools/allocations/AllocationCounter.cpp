/*
 * Counts heap requests by standing in for the global operator new and delete. Each form of new
 * adds one to a shared atomic counter, directly or through the form it forwards to, and takes its
 * memory from malloc or aligned_alloc. The delete forms hand blocks back to free and leave the
 * counter alone, so a cost is the difference between two readings.
 */
#include "tools/allocations/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Replacing global new with malloc and delete with free is the standard counting hook; GCC 12 still
// sees a mismatch in it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace allocations {

namespace {

// Constant-initialised, so allocations made by static constructors before main are counted too.
std::atomic<long> counted{0};

void Add() { counted.fetch_add(1, std::memory_order_relaxed); }

void* Aligned(size_t size, std::align_val_t align) {
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t a = static_cast<size_t>(align);
    // Rounds up, with zero treated as one: 20 bytes at alignment 16 give 35 / 16 * 16 = 32, and 0
    // bytes give 16.
    const size_t rounded = ((size ? size : 1) + a - 1) / a * a;
    return std::aligned_alloc(a, rounded);
}

} // namespace

long Count() { return counted.load(std::memory_order_relaxed); }

} // namespace allocations

void* operator new(size_t size) {
    // Counted before malloc is tried, so a request that fails counts as well.
    allocations::Add();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards without calling Add itself, or an array would count twice.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    allocations::Add();
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t align) {
    allocations::Add();
    if (void* p = allocations::Aligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    allocations::Add();
    return allocations::Aligned(size, align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
    return operator new(size, align, tag);
}
// free takes back blocks from malloc and aligned_alloc alike, so the forms below can ignore size
// and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
