#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

// What was made for each of a set of objects, found by the object's address: a list filled in one
// pass, sorted once, then searched. A map would make and free a node per entry on every pass; the
// list keeps its memory. Of a key added twice the later entry wins, as an assignment to a map would.
template <class Key, class Value>
struct AddressEntry {
    const Key* key;
    uint32_t order;
    Value value;
};

template <class Key, class Value>
void AddAddress(std::vector<AddressEntry<Key, Value>>& index, const Key* key, Value value) {
    index.push_back({key, static_cast<uint32_t>(index.size()), value});
}

// Once every entry is in, before the first search.
template <class Key, class Value>
void SortAddresses(std::vector<AddressEntry<Key, Value>>& index) {
    std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) {
        return std::less<const Key*>{}(a.key, b.key) || (a.key == b.key && a.order < b.order);
    });
}

template <class Key, class Value>
const Value* FindAddress(const std::vector<AddressEntry<Key, Value>>& index, const Key* key) {
    auto after = std::upper_bound(index.begin(), index.end(), key,
                                  [](const Key* k, const auto& e) { return std::less<const Key*>{}(k, e.key); });
    if (after == index.begin() || std::prev(after)->key != key) return nullptr;
    return &std::prev(after)->value;
}

} // namespace engine
