#include "engine/resources/InstanceBuilder.h"

#include <algorithm>
#include <functional>

#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
bool Before(const ObjectData* a, const ObjectData* b) { return std::less<const ObjectData*>{}(a, b); }
} // namespace

// The object made last from the data, as when each made one replaced the one before.
Object* InstanceBuilder::Find(const ObjectData* data) const {
    auto after = std::upper_bound(built->begin(), built->end(), data,
                                  [](const ObjectData* d, const Built& b) { return Before(d, b.data); });
    if (after == built->begin() || std::prev(after)->data != data) return nullptr;
    return std::prev(after)->object;
}

Object* InstanceBuilder::Build(const ObjectData& root, std::string rootName, Node* parent, bool isActive) {
    built->clear();
    references->clear();
    error.clear();
    Object* object = BuildObject(root, std::move(rootName), parent, isActive, &root);
    std::sort(built->begin(), built->end(), [](const Built& a, const Built& b) {
        return Before(a.data, b.data) || (a.data == b.data && a.order < b.order);
    });
    for (const PendingReference& r : *references) {
        if (!error.empty()) break;
        const ObjectData* targetData = ObjectData::Resolve(root, r.scope, r.objectPath);
        Object* target = targetData ? Find(targetData) : nullptr;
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
    references->clear();
    built->clear();
    if (!error.empty()) {
        // Still inside the batch, so no hook has run on any of it and none will.
        World::Destroy(object);
        return nullptr;
    }
    return object;
}

Object* InstanceBuilder::BuildObject(const ObjectData& data, std::string name, Node* parent, bool isActive,
                                     const ObjectData* scope) {
    Object* o = World::CreateObject(std::move(name), parent, isActive);
    if (data.instanceOf) {
        scope = &data;
        Resources::Remember(o, *data.instanceOf);
    }
    built->push_back({&data, static_cast<uint32_t>(built->size()), o});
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
        error = ReadComponentFields(*entry.cls, *c, entry.fields, data.label, entry.label, false, *references);
        if (!error.empty()) return o;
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
