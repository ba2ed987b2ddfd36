#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/player/TIOnscreenType.h"

namespace engine {
class Camera;
class Material;
class Node;
class Template;
} // namespace engine

namespace game {

class Entity;
class TIEntity;

// Owns what the on-screen markers share (the marker template, the two looks, the player camera and
// the overlay camera they are drawn with) and the table of shown markers, from which it picks the
// nearest threat every 0.25 s. One per scene, made by the camera rig; its statics are replaced by the
// next scene's.
class TIManager : public engine::Component {
public:
    static constexpr int kSlots = 256;
    static constexpr float kNearTargetInterval = 0.25f;

    void OnCreate() override;
    void OnUpdate() override;

    // Makes the scene's marker manager, drawing over the given player camera.
    static void Init(engine::Camera* camera);
    // Reuses the marker in `indicator` when it is live, else makes one and stores it there; the
    // marker follows `holder`, looks like `type` and belongs to `entity` (or to nobody).
    static void SetIndicator(engine::Ref<TIEntity>& indicator, engine::Node* holder, TIOnscreenType type,
                             Entity* entity);
    // Lists a shown marker in the first free slot; with every slot taken it is drawn but not listed.
    static void Add(TIEntity* marker);
    // Unlists it and picks the nearest threat again.
    static void Remove(TIEntity* marker);
    static bool HasNearTarget();
    // The signed turn, in whole degrees towards zero, from the camera's flat heading to the flat
    // direction from the tank to the unit; the two arrows build their angles on it.
    static int CameraTurnTo(const Entity& unit);
    // The listed normal marker whose owner is nearest to its own target.
    static void SetNearTarget();

    // ---- Template values ----
    // The overlay camera's orthographic size is divided by it once.
    float indicatorSize = 1.f;
    // The two looks of a marker's quad.
    std::shared_ptr<engine::Material> onscreenNormal;
    std::shared_ptr<engine::Material> onscreenAvoid;

    // ---- Statics ----
    static inline engine::Ref<engine::Camera> camPerspective;
    static inline engine::Ref<engine::Node> camPerspectiveT;
    static inline engine::Ref<engine::Camera> camOrthographic;
    static inline engine::Ref<engine::Node> camOrthographicT;
    static inline std::shared_ptr<const engine::Template> entityObject;
    static inline std::shared_ptr<engine::Material> matOnscreenNormal;
    static inline std::shared_ptr<engine::Material> matOnscreenAvoid;
    static inline std::array<engine::Ref<TIEntity>, kSlots> list;
    // One past the highest slot listed since the table was cleared: the slots above it are empty.
    static inline size_t listReach = 0;
    static inline engine::Ref<TIEntity> nearList;
    // Every marker made in this scene. One that is hidden and whose holder is gone (a missile that went
    // off) belongs to nobody any more, and the next marker asked for takes it instead of a new one.
    static inline std::vector<engine::Ref<TIEntity>> made;

    static void ResetStatics();
    static void ClearTable();

private:
    engine::Routine NearTargetRoutine();
};

} // namespace game
