#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine::math {

// Answers of a pure function kept by the exact bits of its arguments, one per slot of a table of
// 2^SlotBits: the units ask some turns again frame after frame (a whole angle, the tilt onto one face
// of the ground), and an answer kept is the one a new call would give, bit for bit. Keys are compared
// as bits, so -0 and +0, and each NaN, are keys of their own. A table is the main thread's own.
template <class Key, class Value, unsigned SlotBits>
class KeptByBits {
    static_assert(std::is_trivially_copyable_v<Key> && sizeof(Key) % sizeof(uint32_t) == 0,
                  "a key is compared and mixed as whole words of its bits");
    static_assert(SlotBits > 0 && SlotBits < 32);

public:
    // The answer for `key`: the kept one, or `make(key)` kept in its place.
    template <class Make> const Value& Get(const Key& key, const Make& make) {
        Words words;
        std::memcpy(words.data(), &key, sizeof key);
        Slot& slot = slots[SlotOf(words)];
        if (!slot.isSet || slot.words != words) {
            slot.value = make(key);
            slot.words = words;
            slot.isSet = true;
        }
        return slot.value;
    }

private:
    using Words = std::array<uint32_t, sizeof(Key) / sizeof(uint32_t)>;
    struct Slot {
        Words words{};
        bool isSet = false;
        Value value{};
    };

    static size_t SlotOf(const Words& words) {
        uint32_t h = 0;
        for (uint32_t w : words) h = (h ^ w) * 2654435761u;
        return h >> (32 - SlotBits);
    }

    std::array<Slot, size_t{1} << SlotBits> slots{};
};

} // namespace engine::math
