#pragma once

#include <utility>
#include <vector>

namespace engine {

// A vector for one call's work that keeps its memory for the next call: it takes a spare one of a
// shelf shared by every scratch of the same element type and puts it back, emptied, when it goes out
// of scope. Calls that nest (a hook run from inside a walk starting a walk of its own) each get a
// vector of their own, so the shelf grows to the deepest nesting and no further. For the world's own
// thread, like the rest of the world.
template <class T>
class ScratchVector {
public:
    ScratchVector() {
        std::vector<std::vector<T>>& shelf = Shelf();
        if (!shelf.empty()) {
            items.swap(shelf.back());
            shelf.pop_back();
        }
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

private:
    static std::vector<std::vector<T>>& Shelf() {
        static std::vector<std::vector<T>> shelf;
        return shelf;
    }
    std::vector<T> items;
};

} // namespace engine
