#include "engine/resources/InstanceBuilder.h"

#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
// The most references one instance read (106) and the longest "<object>: <component>.<field>" text
// of one (103) over all the bot's runs (100 levels, seeds 1 to 3), with a quarter more: an instance
// made in play finds the builder's list as long as it needs.
constexpr size_t kReferenceRoom = 132, kReferenceTextRoom = 128;
} // namespace

Object* InstanceBuilder::Build(const ObjectData& root, std::string_view rootName, Node* parent, bool isActive) {
    built->clear();
    references->Clear();
    references->Reserve(kReferenceRoom, kReferenceTextRoom);
    error.clear();
    Object* object = BuildObject(root, rootName, parent, isActive, &root);
    SortAddresses(*built);
    for (const PendingReference& r : *references) {
        if (!error.empty()) break;
        const ObjectData* targetData = ObjectData::Resolve(root, r.scope, r.objectPath);
        Object* const* found = targetData ? FindAddress(*built, targetData) : nullptr;
        Object* target = found ? *found : nullptr;
        if (!target) {
            error = r.where + ": no object \"" + r.objectPath + "\" in the template";
            break;
        }
        switch (r.kind) {
        case FieldReader::ReferenceKind::Object:
        case FieldReader::ReferenceKind::Node:
            r.assign(target, nullptr);
            break;
        case FieldReader::ReferenceKind::Component:
            if (Component* c = r.Pick(target->Components()))
                r.assign(target, c);
            else
                error = r.where + ": " + r.NoMatchMessage();
            break;
        case FieldReader::ReferenceKind::Handler:
            break;
        }
    }
    references->Clear();
    built->clear();
    if (!error.empty()) {
        // Still inside the batch, so no hook has run on any of it and none will.
        World::Destroy(object);
        return nullptr;
    }
    return object;
}

Object* InstanceBuilder::BuildObject(const ObjectData& data, std::string_view name, Node* parent, bool isActive,
                                     const ObjectData* scope) {
    Object* o = World::CreateObject(name, parent, isActive);
    if (data.instanceOf) {
        scope = &data;
        Resources::Remember(o, *data.instanceOf);
    }
    AddAddress(*built, &data, o);
    // Each list made at its size at once rather than grown as it fills.
    o->ReserveComponents(data.components.size());
    o->GetNode().ReserveChildren(data.children.size());
    o->SetTag(data.tag);
    o->SetLayer(data.layer);
    Node& node = o->GetNode();
    node.SetLocalPosition(data.position);
    node.SetLocalRotation(data.rotation);
    node.SetLocalScale(data.scale);

    for (const ObjectData::ComponentEntry& entry : data.components) {
        std::unique_ptr<Component> c = entry.cls->create();
        const size_t first = references->size();
        error = ReadComponentFields(*entry.cls, *c, entry.fields, data.label, entry.label, false, *references,
                                    entry.isChecked, &entry.lookups);
        if (!error.empty()) return o;
        entry.isChecked = true;
        for (size_t i = first; i < references->size(); ++i)
            (*references)[i].scope = scope;
        o->AddComponent(std::move(c), entry.cls->hooks);
    }
    for (const ObjectData& child : data.children) {
        BuildObject(child, child.name, &o->GetNode(), child.isActive, scope);
        if (!error.empty()) break;
    }
    return o;
}

} // namespace engine
