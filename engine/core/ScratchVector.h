#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A vector for one call's work that keeps its memory for the next call: it takes a spare one of a
// shelf shared by every scratch of the same element type and puts it back, emptied, when it goes out
// of scope. Calls that nest (a hook run from inside a walk starting a walk of its own) each get a
// vector of their own, so the shelf grows to the deepest nesting and no further. Each vector has room
// for a few hundred bytes from the start: a new longest list (a unit with more parts than any before,
// made in mid-wave) then finds the room there instead of growing a step at a time. For the world's own
// thread, like the rest of the world.
template <class T>
class ScratchVector {
public:
    static constexpr size_t kRoom = sizeof(T) >= 512 ? 1 : 512 / sizeof(T);

    ScratchVector() {
        std::vector<std::vector<T>>& shelf = Shelf();
        if (!shelf.empty()) {
            items.swap(shelf.back());
            shelf.pop_back();
        }
        if (items.capacity() < kRoom) items.reserve(kRoom);
    }
    ~ScratchVector() {
        items.clear();
        Shelf().push_back(std::move(items));
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return items; }
    std::vector<T>* operator->() { return &items; }
    const std::vector<T>& operator*() const { return items; }
    const std::vector<T>* operator->() const { return &items; }

    // The spare vectors on the shelf now (for tests).
    static size_t SpareCount() { return Shelf().size(); }

    // Puts spare vectors on the shelf until it holds `count`, each with room for `room` entries (taken
    // ahead, at a level's start): nesting as deep as `count` and lists as long as `room` then find their
    // memory there. Only memory.
    static void Keep(size_t count, size_t room) {
        std::vector<std::vector<T>>& shelf = Shelf();
        shelf.reserve(count);
        while (shelf.size() < count) shelf.emplace_back();
        for (std::vector<T>& spare : shelf) spare.reserve(room > kRoom ? room : kRoom);
    }

private:
    static std::vector<std::vector<T>>& Shelf() {
        static std::vector<std::vector<T>> shelf;
        return shelf;
    }
    std::vector<T> items;
};

// The same for a whole work object (one with a `Clear()` that empties it and keeps its memory): a
// lease takes a spare one of the shelf of its type, or makes one, and puts it back cleared.
template <class T>
class Lease {
public:
    Lease() {
        std::vector<std::unique_ptr<T>>& shelf = Shelf();
        if (shelf.empty()) {
            item = std::make_unique<T>();
        } else {
            item = std::move(shelf.back());
            shelf.pop_back();
        }
    }
    ~Lease() {
        item->Clear();
        Shelf().push_back(std::move(item));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    T& operator*() { return *item; }
    T* operator->() { return item.get(); }

    // The spare objects on the shelf now (for tests).
    static size_t SpareCount() { return Shelf().size(); }

private:
    static std::vector<std::unique_ptr<T>>& Shelf() {
        static std::vector<std::unique_ptr<T>> shelf;
        return shelf;
    }
    std::unique_ptr<T> item;
};

// A list of strings whose entries keep their memory when dropped, so that a field name longer than a
// string's own buffer, written again into a kept entry, allocates nothing.
class KeptStrings {
public:
    void push_back(std::string_view s) {
        if (used == items.size())
            items.emplace_back(s);
        else
            items[used].assign(s);
        ++used;
    }
    void pop_back() { --used; }
    void clear() { used = 0; }
    void swap(KeptStrings& other) noexcept {
        items.swap(other.items);
        std::swap(used, other.used);
    }
    size_t size() const { return used; }
    bool empty() const { return used == 0; }
    const std::string& operator[](size_t i) const { return items[i]; }
    const std::string& front() const { return items.front(); }
    const std::string* begin() const { return items.data(); }
    const std::string* end() const { return items.data() + used; }

private:
    std::vector<std::string> items;
    size_t used = 0;
};

} // namespace engine
