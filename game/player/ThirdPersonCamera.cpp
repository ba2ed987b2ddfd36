#include "game/player/ThirdPersonCamera.h"

#include <cassert>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Screen.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/GuiLayer.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/player/Pad.h"
#include "game/player/TIManager.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasPlay.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(ThirdPersonCamera, [](ThirdPersonCamera& c, FieldReader& f) {
    f("parent", c.parent)("parentHolder", c.parentHolder)("camHolder", c.camHolder);
    f("childCamHolder", c.childCamHolder)("mainCam", c.mainCam)("tank", c.tank)("entity", c.entity);
});

namespace {

const bool kStaticsRegistered =
    (engine::Statics::OnReset([] { ThirdPersonCamera::mainCamRef.Reset(); }), true);

constexpr glm::vec3 kUp(0.f, 1.f, 0.f);
// The collision ray: from this far in front of the camera holder back to it.
constexpr float kRayBackLength = 3.f;

bool IsPaused() {
    const Manager* m = Manager::m.Get();
    return m ? m->isPaused : engine::Clock::TimeScale() == 0.f;
}

// Whether the closest hit of a ray is on the ground's layer.
bool IsGround(const engine::RayHit& hit) {
    const engine::Object* struck = engine::Physics::ObjectOf(hit);
    return struck && (Manager::layerGround.bits & (uint32_t{1} << struck->Layer())) != 0;
}

// The angle of a view along `f` above the horizon in degrees, negative below it.
float ElevationOf(glm::vec3 f) {
    const float angle = engine::math::Angle(f, Manager::Vector2D(f));
    return f.y > 0.f ? angle : -angle;
}

} // namespace

// The pivot's turns of a frame, each read back as the node would work it out once written, and only
// the last written: every write marks the whole rig below the pivot.
class PivotTurns {
public:
    explicit PivotTurns(engine::Node& node)
        : node(node), localPosition(node.LocalPosition()), localRotation(node.LocalRotation()),
          position(node.Position()), rotation(node.Rotation()) {}
    PivotTurns(const PivotTurns&) = delete;
    PivotTurns& operator=(const PivotTurns&) = delete;
    ~PivotTurns() {
        if (isTurned) node.SetLocalPositionAndRotation(localPosition, localRotation);
    }

    glm::vec3 Position() const { return position; }
    glm::vec3 Forward() const {
        assert(isRotationKnown);
        return rotation * glm::vec3(0, 0, 1);
    }
    glm::vec3 Right() const {
        assert(isRotationKnown);
        return rotation * glm::vec3(1, 0, 0);
    }

    // As the node's own RotateAround and LookAt.
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
        const glm::quat r = engine::math::AngleAxis(degrees, axis);
        localPosition = node.LocalPositionFor(point + r * (position - point));
        position = node.PositionFromLocal(localPosition);
        Turn(r * rotation);
    }
    // The last turn of a frame: only its local rotation is written, so the world rotation it would
    // read back is left unknown.
    void LookAt(glm::vec3 point, glm::vec3 worldUp) {
        const glm::vec3 dir = point - position;
        const float length = glm::length(dir);
        if (length < engine::math::kEpsilon) return;
        localRotation = node.LocalRotationFor(engine::math::LookRotation(dir, length, worldUp));
        isTurned = true;
        isRotationKnown = false;
    }

private:
    void Turn(const glm::quat& q) {
        localRotation = node.LocalRotationFor(q);
        rotation = node.RotationFromLocal(localRotation);
        isTurned = true;
    }

    engine::Node& node;
    glm::vec3 localPosition;
    glm::quat localRotation;
    glm::vec3 position;
    glm::quat rotation;
    bool isTurned = false;
    bool isRotationKnown = true;
};

void ThirdPersonCamera::OnCreate() {
    (void)kStaticsRegistered;
    t = &GetNode();
    if (Manager* m = Manager::m.Get()) {
        m->thirdPersonCamera = this;
        // A rig without its tank registers only itself.
        if (entity) m->user = entity;
    }
    mainCamRef = mainCam;
    initialPos = t->LocalPosition();
    if (const engine::Camera* cam = mainCam.Get()) initialFoV = cam->fieldOfView;
    if (Manager* m = Manager::m.Get())
        if (const engine::Camera* cam = mainCam.Get()) m->UILayer = cam->GetComponent<engine::GuiLayer>();
    initialTForward = Manager::Vector2D(t->Forward());
    if (const Tank* owner = tank.Get(); owner && owner->t)
        initialYAngle = engine::math::EulerAngles(owner->t->Rotation()).y;
    if (Entity* user = entity.Get()) {
        user->movingDirection = initialTForward;
        const engine::Ref<ThirdPersonCamera> self(this);
        user->damagedEffect = [self](glm::vec3 point, glm::vec3 normal, glm::vec3 origin,
                                     bool isHeavyDamage) {
            if (ThirdPersonCamera* rig = self.Get()) rig->DamagedEffect(point, normal, origin, isHeavyDamage);
        };
    }
    TIManager::Init(mainCam.Get());
}

void ThirdPersonCamera::OnStart() {
    if (Manager::IsMenu() || Manager::IsEnding()) SetRoamCam();
}

void ThirdPersonCamera::OnUpdate() {
    Manager* m = Manager::m.Get();
    if (m && Manager::IsGame()) {
        if (Manager::IsMobile()) {
            const Pad* look = m->rpad.Get();
            if (look && look->isActive) inputPosSaved = look->touch.position;
            inputPos = inputPosSaved;
        } else {
            inputPos = engine::Input::MousePosition();
        }
        CheckRayBack();
        if (m->CanControl()) Process();
        if (engine::Input::GetKeyDown(engine::Key::Escape) && !m->isPauseProhibited)
            if (CanvasPlay* hud = Manager::GetCanvasPlay()) hud->ToggleCanvasPause();
        extraSensi = engine::Input::GetKey(engine::Key::Space) || IsRpadExtraSensi() ? kExtraSensi : 0;
    }
    if (useRoamCam) LookAtTank();
    if (IsPaused()) return;
    Shake();
}

// ---- Look, heading and brake ----

void ThirdPersonCamera::Process() {
    CheckInput();
    if (engine::Node* node = parent.Get()) {
        PivotTurns pivot(*node);
        Rotate(pivot);
        pivot.LookAt(pivot.Position() + pivot.Forward() * 1000.f, kUp);
    }
    SetMovingDirection();
    if (Tank* owner = tank.Get()) {
        if (!owner->isHaltingWithUI) owner->isHalt = engine::Input::GetKey(engine::Key::LeftShift);
        if (!useRoamCam) owner->SetNormalTargetPos();
    }
}

void ThirdPersonCamera::CheckInput() {
    if (!Manager::IsMobile()) {
        isLooking = true;
        return;
    }
    const Manager* m = Manager::m.Get();
    const Pad* look = m ? m->rpad.Get() : nullptr;
    if (look && look->isActive) {
        // A new touch starts from where it is, so the view does not jump to it.
        if (!isLooking) {
            lookStart = inputPos;
            lookInitial = inputPos;
        }
        isLooking = true;
    } else {
        isLooking = false;
    }
}

void ThirdPersonCamera::Rotate(PivotTurns& pivot) {
    const int width = engine::Screen::Width();
    if (width <= 0) return;
    glm::vec2 raw;
    if (Manager::IsMobile())
        raw = inputPos - lookStart;
    else
        raw = glm::vec2(engine::Input::GetAxis("Mouse X"), engine::Input::GetAxis("Mouse Y")) * 10.f;
    const glm::vec2 delta =
        raw * (Option::sensi + 0.5f) / static_cast<float>(extraSensi + 1) / static_cast<float>(width) * 480.f;

    pivot.RotateAround(pivot.Position(), kUp, delta.x);

    // Without a vertical move the view keeps its pitch, so its elevation is not needed.
    const float y = delta.y;
    if (y != 0.f) {
        const float elevation = ElevationOf(pivot.Forward());
        float step = y;
        if (y > 0.f && elevation + y > kMaxElevation)
            step = y - (elevation + y - kMaxElevation);
        else if (y < 0.f && elevation + y < kMinElevation)
            step = y - (elevation + y - kMinElevation);
        pivot.RotateAround(pivot.Position(), pivot.Right(), -step);
    }

    lookStart = inputPos;
}

float ThirdPersonCamera::Elevation() const {
    const engine::Node* pivot = parent.Get();
    return pivot ? ElevationOf(pivot->Forward()) : 0.f;
}

void ThirdPersonCamera::SetMovingDirection() {
    Tank* owner = tank.Get();
    Entity* user = entity.Get();
    if (!user) return;
    glm::vec3 candidate(0.f);
    if (owner && owner->isHalt) {
        user->movingDirection = glm::vec3(0.f);
    } else if (!Manager::IsMobile()) {
        candidate = KeyboardDirection();
    } else {
        const Manager* m = Manager::m.Get();
        const Pad* move = m ? m->dpad.Get() : nullptr;
        if (move && move->isActive) candidate = PadDirection();
    }
    if (candidate != glm::vec3(0.f)) user->movingDirection = candidate;
}

glm::vec3 ThirdPersonCamera::KeyboardDirection() const {
    using engine::Input;
    using engine::Key;
    const bool isAhead = Input::GetKey(Key::W), isBack = Input::GetKey(Key::S);
    const bool isRight = Input::GetKey(Key::D), isLeft = Input::GetKey(Key::A);
    // An axis is read only while one of its keys is held: most frames hold none or only one pair.
    glm::vec3 heading(0.f);
    if (isAhead || isBack) {
        const glm::vec3 forward = Manager::Vector2D(t->Forward());
        if (isAhead) heading += forward;
        if (isBack) heading -= forward;
    }
    if (isRight || isLeft) {
        const glm::vec3 right = Manager::Vector2D(t->Right());
        if (isRight) heading += right;
        if (isLeft) heading -= right;
    }
    return heading;
}

glm::vec3 ThirdPersonCamera::PadDirection() const {
    const Manager* m = Manager::m.Get();
    const Pad* move = m ? m->dpad.Get() : nullptr;
    if (!move) return glm::vec3(0.f);
    const float g = Manager::GetAngleDotCrossed(Manager::Vector2D(t->Forward()), initialTForward);
    return Manager::GetVectorRotatedAlongY(move->GetDirection(), 90.f + initialYAngle - g);
}

bool ThirdPersonCamera::IsRpadExtraSensi() const {
    const Manager* m = Manager::m.Get();
    const Pad* look = m ? m->rpad.Get() : nullptr;
    return look && look->isActive &&
           look->initialTouchPos.y > static_cast<float>(engine::Screen::Height() / 2);
}

// ---- Collision pull-in ----

void ThirdPersonCamera::CheckRayBack() {
    engine::Node* holder = camHolder.Get();
    engine::Node* child = childCamHolder.Get();
    if (!holder || !child) return;
    const glm::vec3 f = holder->Forward();
    const glm::vec3 origin = holder->Position() + f * kRayBackLength;
    // Ground ahead of a camera that looks down is the view itself, not something in the way: then any
    // ground along the ray leaves the camera where it is. A camera that looks up asks the ground with
    // the rest.
    const bool looksUp = -f.y < 0.f;
    const LayerMask inTheWay = Manager::layerObstacle | Manager::layerMilitary;
    rayBackHit = Manager::Raycast(origin, -f, kRayBackLength, inTheWay | Manager::layerGround);
    // Looking down, one ray asks for both: a miss misses each, and a closest hit on the ground is
    // ground along the ray. Only something else hit first leaves the ground behind it to be asked for.
    if (!looksUp && rayBackHit) {
        if (IsGround(rayBackHit)) return;
        if (Manager::Raycast(origin, -f, kRayBackLength, Manager::layerGround)) return;
    }
    if (rayBackHit) {
        const glm::vec3 aside = Manager::GetVectorRotatedAround(f, -15.f, holder->Up());
        child->SetPosition(holder->Position() + aside * (kRayBackLength + 1.f - rayBackHit.distance));
    } else {
        const glm::vec3 p = child->Position();
        child->SetPosition(p + (holder->Position() - p) * 5.f * engine::Clock::DeltaTime());
    }
}

} // namespace game
