#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AddressIndex.h"
#include "engine/core/ScratchVector.h"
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
    Object* Build(const ObjectData& root, std::string_view rootName, Node* parent, bool isActive);
    const std::string& Error() const { return error; }

private:
    // `scope`: the root of the (nested) template whose paths the data's fields use.
    Object* BuildObject(const ObjectData& data, std::string_view name, Node* parent, bool isActive,
                        const ObjectData* scope);

    // Each object made, with the data it was made from; sorted by data once the tree stands, so that
    // a reference finds its object by a search. Both lists keep their memory from one build to the
    // next, so that a template instantiated in play reuses it.
    ScratchVector<AddressEntry<ObjectData, Object*>> built;
    // Leased like the scratch vectors, for the same reason: its entries keep their strings.
    Lease<PendingReferenceList> references;
    std::string error;
};

} // namespace engine
