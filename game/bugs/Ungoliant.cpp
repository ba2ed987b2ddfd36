/*
 * Drives a giant burrowing creature as a state machine: processBehavior holds the current state's
 * method, the Enter methods switch it, and most states wait for their clip to end before they
 * choose the next. OnCreate must come first, because it resolves the components, installs the
 * hooks and measures the base values that every Init restores. A rise leads through Crawl to Idle,
 * which threatens or hides; hiding leads to Chase, then Attack, then another rise or more
 * tunnelling. The weak spots decide each passage: once none lives, the path turns to a last rise
 * and death.
 */
#include "game/bugs/Ungoliant.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/animation/ClipPlayer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/BugCommon.h"
#include "game/bugs/ClipCheck.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/util/DataRange.h"
#include "game/core/waves/HostSpawn.h"

namespace game {

namespace {

// A clip name of two parts ("spit" and the rise, "High"), joined on the stack: several are longer than
// a string's own buffer, and they are played all through a fight.
class JoinedName {
public:
    // The 64 characters are enough for the names used here: "roarPukeExhaleGaz" and "Middle" make
    // 17 + 6 = 23. A longer pair goes to the string instead of being cut off. The text has no
    // terminating zero, so it must be read through the view.
    JoinedName(std::string_view first, std::string_view second) {
        if (first.size() + second.size() > sizeof text) {
            spill.assign(first).append(second);
            view = spill;
            return;
        }
        char* end = std::copy(first.begin(), first.end(), text);
        end = std::copy(second.begin(), second.end(), end);
        view = std::string_view(text, static_cast<size_t>(end - text));
    }
    operator std::string_view() const { return view; }

private:
    char text[64];
    std::string spill;
    // Points into this object's own text or spill, so it is valid only while the object lives; a
    // temporary lasts until the call it is passed to returns.
    std::string_view view;
};

} // namespace

using bug::Now;

IRONHULL_REGISTER_COMPONENT(Ungoliant, [](Ungoliant& c, FieldReader& f) { Ungoliant::ReadFields(c, f); });

namespace {
// The clips its states play by name, each pose's among them; all but the tunnelling one play once.
[[maybe_unused]] const bool clipsChecked = engine::ComponentRegistry::SetSiblingCheck<Ungoliant>(
    [](const Ungoliant&, const std::vector<const engine::Component*>& siblings) {
        // With the three poses and five clips below this makes 3 + 15 = 18 names. A clip played
        // under a new name must be added here too, or it goes unchecked.
        std::vector<std::string> once = {"UndergroundJumpBiteToUnderground", "UndergroundBite", "death"};
        for (const char* pose : {"High", "Middle", "Low"})
            for (const char* clip : {"arise", "disappear", "roarPukeExhaleGaz", "spit", "bite"})
                once.push_back(std::string(clip) + pose);
        return CheckCreatureClips(siblings, {"hiddenUnderground"}, once);
    });
} // namespace

// Total, or a value out of range, also gives "High".
const char* Ungoliant::RiseTypeName(RiseType type) {
    switch (type) {
    case RiseType::Middle:
        return "Middle";
    case RiseType::Low:
        return "Low";
    default:
        return "High";
    }
}

Ungoliant::Ungoliant() : initialWalkSpeed(1.f) {}

void Ungoliant::ReadFields(Ungoliant& c, engine::FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("pool", c.pool)("hostSpawn", c.hostSpawn);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    bug::ReadClips(f, "sfMurmur", c.sfMurmur);
    bug::ReadClips(f, "sfDie", c.sfDie);
    bug::ReadClips(f, "sfAttack", c.sfAttack);
    f("totalAnimSpeed", c.totalAnimSpeed)("customSize", c.customSize)("rotSpeed", c.rotSpeed);
    if (f.Failed()) return;
    // Written as a negated comparison so that a NaN is refused as well as zero and negative
    // values.
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
    else if (!(c.totalAnimSpeed > 0.f)) f.Fail("totalAnimSpeed must be above 0");
}

// ---- Creation and activation ----

void Ungoliant::OnCreate() {
    // Only references the template left empty are looked up on the object itself.
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    if (!hostSpawn) hostSpawn = GetComponent<HostSpawn>();
    Entity* e = entity.Get();
    if (!e) return;
    // Must be set before GetOriginal, which measures through it.
    t = e->t ? e->t : &GetNode();
    bug::InstallHooks(this, e);
    GetOriginal();
}

void Ungoliant::OnActivate() {
    Init();
}

void Ungoliant::Init() {
    Entity* e = entity.Get();
    // Both OnActivate and OnCrawlEnter come through here, so an entity already initialised for
    // this use is left alone.
    if (!e || e->hasInitPool) return;
    // The pool initialisation can end with this component destroyed, and nothing of it may be
    // touched after that.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    SetSize();
    Reset();
    e->SetRender(true);
    StartRoutine(bug::Murmur(entity, sfMurmur, {0, 3}, murmurInterval));
    StartRoutine(Heavylifting());
    Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    if (mgr) mgr->SetNotableEnemyRadarCircle(e);
    if (HostSpawn* host = hostSpawn.Get()) StartRoutine(host->Process(entity));
}

void Ungoliant::OnUpdate() {
    if (Entity* e = entity.Get()) bug::StepFrame(*this, *e, true);
}

// ---- Base values and size ----

void Ungoliant::GetOriginal() {
    const bug::BaseValues base = bug::Measure(*t, *entity, customSize, customSize);
    originalScale = base.scale;
    originalSpeed = base.speed;
    originalRange = base.range;
}

void Ungoliant::SetOriginal() {
    bug::Restore(*t, *entity, originalScale, originalSpeed, originalRange);
}

// Its pace is never changed afterwards.
void Ungoliant::SetSize() {
    // Restoring first keeps the random factors of successive uses from multiplying: 0.8 twice
    // would otherwise leave it at 0.64 of its size.
    SetOriginal();
    bug::Resize(*t, *entity, engine::Random::Float(0.65f, 1.f), true, true);
}

void Ungoliant::Reset() {
    hesitateDelay = engine::Random::Float(2.5f, 8.5f);
    hesitateDirDelay = engine::Random::Float(3.5f, 8.5f);
    hesitateAngle = engine::Random::Int(45, 90);
    hesitateDir = engine::Random::Int(0, 2) == 1;
    threatDelay = engine::Random::Float(6.5f, 21.5f);
}

// Bookkeeping only: it never changes the target.
engine::Routine Ungoliant::Heavylifting() {
    for (;;) {
        // A missing target is not stored, so lastTarget keeps the last real one.
        if (Entity* e = entity.Get(); e && e->isAlive && e->target) e->lastTarget = e->target;
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(3, 5)));
    }
}

// ---- Helpers ----

void Ungoliant::PlayClip(std::string_view clip) {
    if (Entity* e = entity.Get()) e->PlayAnim(ani.Get(), clip, totalAnimSpeed);
}

bool Ungoliant::IsAnyClipPlaying() const {
    // Without a clip player this is false, so the states that wait for a clip move on at once
    // instead of hanging.
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

void Ungoliant::SetAboveGround(bool flag) {
    isAboveGround = flag;
    entity->isGrounded = flag;
}

// ---- Rising and hiding ----

void Ungoliant::OnCrawlEnter(glm::vec3, const engine::RayHit&, glm::vec3) {
    Init();
    Entity* e = entity.Get();
    // Init may have destroyed this component, so this is tested before any member is used.
    if (IsDestroyed() || !e) return;
    processBehavior = &Ungoliant::Crawl;
    const glm::vec3 p = t->Position();
    t->SetPosition(glm::vec3(p.x, 0.f, p.z));
    const Manager* mgr = Manager::m.Get();
    // Replaces the tank that Init set as the first target.
    e->SetTarget(mgr ? mgr->GetNearTarget(e) : nullptr);
    SetRise();
}

void Ungoliant::SetRise() {
    processBehavior = &Ungoliant::Crawl;
    // With no weak spot left it rises once more, high, to die.
    riseNum = entity->HasWeakSpotAlive() ? engine::Random::Int(0, static_cast<int>(RiseType::Total)) : 0;
    // Kept until the next rise, because the threat and hide clips must match the pose: a 1 gives
    // "ariseMiddle" now and "disappearMiddle" later.
    riseType = RiseTypeName(static_cast<RiseType>(riseNum));
    PlayClip(JoinedName("arise", riseType));
}

void Ungoliant::Crawl() {
    if (IsAnyClipPlaying()) return;
    // It counts as above ground only once the rise clip has ended. The weak spots are then tested
    // again, so losing the last one during the rise leads straight to death.
    SetAboveGround(true);
    if (entity->HasWeakSpotAlive())
        OnIdleEnter();
    else
        OnDieEnter();
}

// Called only while it is below ground. Without weak spots it must not tunnel on, since death is
// reached only through a rise.
void Ungoliant::ProceedFromUnderground() {
    if (entity->HasWeakSpotAlive())
        OnChaseEnter();
    else
        SetRise();
}

void Ungoliant::OnIdleEnter() {
    processBehavior = &Ungoliant::Idle;
}

void Ungoliant::Idle() {
    Entity* e = entity.Get();
    // A lost or dead target is replaced by the tank while the tank lives: otherwise it would stay
    // here for good, its weak spots gone or not, and the level would never end.
    const Manager* mgr = Manager::m.Get();
    Entity* user = mgr ? mgr->user.Get() : nullptr;
    const Entity* target = e->target.Get();
    if ((!target || !target->isAlive) && user && user->isAlive) e->SetTarget(user);
    // Read again, since the line above may have changed it. With no living target it simply waits
    // here and tries again on the next step.
    target = e->target.Get();
    if (!target || !target->isAlive) return;
    // Attack and Chase can both enter Idle while it is still underground, where no threat or hide
    // clip would fit.
    if (!isAboveGround) {
        ProceedFromUnderground();
        return;
    }
    // The draw is 0 to 99, so 49 in 100 try a threat and 51 hide. As every second try hides too,
    // only about 24 or 25 in 100 end in a threat clip.
    if (engine::Random::Int(0, 100) >= 51)
        OnThreatenEnter();
    else
        OnHideEnter();
}

void Ungoliant::OnThreatenEnter() {
    // Every second threat attempt hides instead.
    if (++threatCount >= 2) {
        // Hiding straight from Idle does not clear the count, so the two attempts need not follow
        // each other directly.
        threatCount = 0;
        OnHideEnter();
        return;
    }
    processBehavior = &Ungoliant::Threaten;
    static const char* const kThreats[] = {"roarPukeExhaleGaz", "spit", "bite"};
    PlayClip(JoinedName(kThreats[engine::Random::Int(0, 3)], riseType));
    bug::PlayRandom(entity.Get(), sfMurmur);
}

void Ungoliant::Threaten() {
    // Back in Idle it is still above ground, so it draws again between threatening and hiding.
    if (!IsAnyClipPlaying() && entity->isAlive) OnIdleEnter();
}

void Ungoliant::OnHideEnter() {
    processBehavior = &Ungoliant::Hide;
    PlayClip(JoinedName("disappear", riseType));
}

void Ungoliant::Hide() {
    if (IsAnyClipPlaying()) return;
    // Set only after the hide clip, so it still counts as above ground while it sinks.
    SetAboveGround(false);
    ProceedFromUnderground();
}

// ---- Tunnelling and biting ----

void Ungoliant::OnChaseEnter() {
    processBehavior = &Ungoliant::Chase;
    // A point 75 to 149 units from the target, on a random bearing, drawn once per chase. With a
    // reach of 30, the attack begins more than 45 units from the target's own position.
    const glm::vec3 out = glm::vec3(0.f, 0.f, 1.f) * static_cast<float>(engine::Random::Int(75, 150));
    randomTargetPointVector =
        Manager::GetVectorRotatedAlongY(out, static_cast<float>(engine::Random::Int(0, 360)));
}

void Ungoliant::Chase() {
    Entity* e = entity.Get();
    const Entity* target = e->target.Get();
    // Only a missing target ends the chase; a dead one is still circled, and Idle replaces it
    // later.
    if (!target) {
        OnIdleEnter();
        return;
    }
    // The goal moves with the target.
    randomTargetPoint = bug::PositionOf(target) + randomTargetPointVector;
    e->LookAtGradually(t, randomTargetPoint, static_cast<float>(rotSpeed));
    e->MoveForward();
    // Chase runs repeatedly, so the clip is requested only when it is not playing already.
    if (engine::ClipPlayer* a = ani.Get(); a && !a->IsPlaying("hiddenUnderground")) PlayClip("hiddenUnderground");
    if (IsTargetPointInRange()) OnAttackEnter();
}

bool Ungoliant::IsTargetPointInRange() const {
    const glm::vec3 d = Manager::Vector2D(randomTargetPoint) - Manager::Vector2D(t->Position());
    // Compares squares to spare the root: the limit is 30 * 30 = 900, and a flat offset of 18 and
    // 24 gives exactly 900, which is still out of reach.
    return glm::dot(d, d) < kAttackReach * kAttackReach;
}

void Ungoliant::OnAttackEnter() {
    processBehavior = &Ungoliant::Attack;
    PlayClip(engine::Random::Int(0, 2) == 0 ? "UndergroundJumpBiteToUnderground" : "UndergroundBite");
    bug::PlayRandom(entity.Get(), sfAttack);
    // The time and the cleared flag together arm the one bite of this clip.
    attackTime = Now();
    hasBitten = false;
}

void Ungoliant::Attack() {
    // Nothing else calls the bite: it lands once per attack clip, at a fixed time after it began.
    if (!hasBitten && Now() - attackTime > kBiteDelay) {
        hasBitten = true;
        DamageTarget();
    }
    if (IsAnyClipPlaying()) return;
    // 51 in 100 rise; the others pass through Idle, which sends them tunnelling again because
    // isAboveGround is still false.
    if (engine::Random::Int(0, 100) < 51)
        SetRise();
    else
        OnIdleEnter();
}

void Ungoliant::DamageTarget() {
    bug::Strike(*entity);
}

// ---- Hits and death ----

void Ungoliant::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {}

// Reached from Crawl once no weak spot lives, and also installed as the entity's hook.
void Ungoliant::OnDieEnter() {
    processBehavior = &Ungoliant::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    PlayClip("death");
    bug::PlayRandom(e, sfDie);
    dieTime = Now();
    StartRoutine(bug::ThudIn(14.f));
}

// The body stays where it died.
void Ungoliant::Die() {}

} // namespace game
