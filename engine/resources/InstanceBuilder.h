#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/resources/ObjectData.h"
#include "engine/resources/PendingReference.h"

namespace engine {

class Object;
class Node;

// Builds objects from checked data inside the caller's open World batch: objects in pre-order (the
// batch's creation order, which is the hook order), each with its pose and its components in
// declaration order, fields read; then the references inside the tree are pointed at the new objects.
// No hook runs here; the caller's EndBatch runs them.
class InstanceBuilder {
public:
    // Null, with Error() set, when a field cannot be read; nothing of the tree is left behind then.
    Object* Build(const ObjectData& root, std::string rootName, Node* parent, bool isActive);
    const std::string& Error() const { return error; }

private:
    // `scope`: the root of the (nested) template whose paths the data's fields use.
    Object* BuildObject(const ObjectData& data, std::string name, Node* parent, bool isActive,
                        const ObjectData* scope);

    std::unordered_map<const ObjectData*, Object*> built;
    std::vector<PendingReference> references;
    std::string error;
};

} // namespace engine
