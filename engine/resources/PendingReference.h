#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/resources/FieldReader.h"

namespace engine {

struct ComponentClass;
struct ObjectData;

// A reference read from data, waiting for the hierarchy it points into. Data loading checks it
// against throwaway components; instantiation resolves it into the new instance.
struct PendingReference {
    FieldReader::ReferenceKind kind = FieldReader::ReferenceKind::Object;
    // "<object>: <component>.<field>" for error lines.
    std::string where;
    // "." or "Body/Turret", inside `scope`; "/Panel" starts from the root of the whole tree.
    std::string objectPath;
    // The root of the nested instance the field was written in, or of the whole tree; set by the
    // builder or checker that walks the tree.
    const ObjectData* scope = nullptr;
    // From "#Class" or a handler's "Class.": the component must be exactly of this class.
    const ComponentClass* exactClass = nullptr;
    // The field's own class name, for messages.
    std::string wantedClass;
    std::function<bool(Component*)> accepts;
    std::function<void(Object*, Component*)> assign;

    // The first matching component of the list, or null.
    Component* Pick(std::span<Component* const> components) const;
    // Why nothing matched on the object at objectPath.
    std::string NoMatchMessage() const;
};

// The references read for one build or check. Entries dropped by Clear or Truncate are kept, strings
// and all, and handed out again by Add: an instance built in play finds the memory the last one used.
class PendingReferenceList {
public:
    // A fresh entry at the end, as a default-made one reads.
    PendingReference& Add();
    // At least `count` kept entries, each with room for texts of `textRoom` characters: a build with
    // more references, or longer ones, than any before finds the memory there.
    void Reserve(size_t count, size_t textRoom);
    // Drops every entry from `count` on (a read that failed leaves nothing behind).
    void Truncate(size_t count) {
        if (count < used) used = count;
    }
    void Clear() { used = 0; }
    size_t size() const { return used; }
    bool empty() const { return used == 0; }
    PendingReference& operator[](size_t i) { return items[i]; }
    const PendingReference& operator[](size_t i) const { return items[i]; }
    PendingReference* begin() { return items.data(); }
    PendingReference* end() { return items.data() + used; }
    const PendingReference* begin() const { return items.data(); }
    const PendingReference* end() const { return items.data() + used; }

private:
    std::vector<PendingReference> items;
    size_t used = 0;
};

} // namespace engine
