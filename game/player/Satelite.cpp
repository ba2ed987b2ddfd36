/*
 * Drives a timed strike as a chain of side notices, each of which carries the next step as its
 * follow-up. Set aims and announces, ShowButton offers the button, InitiateSatelite starts the
 * countdown, UseSatelite strikes, and FinishSatelite clears a laser and lets HandOverNext start
 * again with a waiting unit. The steps pass nothing to each other directly: they share the static
 * target, the list of waiting units and the list of lasers, and each reads them at the moment it
 * runs.
 */
#include "game/player/Satelite.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/TextFormat.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/settings/Option.h"
#include "game/core/units/DamageSource.h"
#include "game/core/units/Entity.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasSideNotice.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Satelite, [](Satelite& c, FieldReader& f) { f("audLaser", c.audLaser); });

namespace {

// Registered while the program's statics are set up; the comma expression only gives the call a
// constant to initialise. clear() keeps the vectors' capacity, so a reset does not give back the
// room KeepRoom took.
const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Satelite::target.Reset();
                                     Satelite::go.clear();
                                     Satelite::handedOver.clear();
                                 }),
                                 true);

bool IsLive(const engine::Ref<Entity>& unit) {
    const Entity* e = unit.Get();
    return e && e->isAlive;
}

// The notices' texts are put together in strings kept for the run, their room taken at the level's
// start (KeepRoom), so that a strike in play costs no heap call for them.
constexpr size_t kTextRoom = 192;
// Units and strikes of the chain at once: more than a level holds.
constexpr size_t kChainRoom = 64;

std::string& NoticeText() {
    static std::string text;
    return text;
}

// The struck unit's name, read before its death may take the unit.
std::string& StruckName() {
    static std::string name;
    return name;
}

void AppendTargetName(std::string& out) {
    if (const Entity* e = Satelite::target.Get()) engine::TextFormat::AppendRemovingClone(e->GetObject().Name(), out);
}

} // namespace

void Satelite::KeepRoom() {
    NoticeText().reserve(kTextRoom);
    StruckName().reserve(kTextRoom);
    go.reserve(kChainRoom);
    handedOver.reserve(kChainRoom);
}

void Satelite::OnCreate() {
    (void)kStaticsRegistered;
    Option::AddAudSF(audLaser);
}

std::string Satelite::TargetName() {
    const Entity* e = target.Get();
    return e ? engine::TextFormat::RemoveClone(e->GetObject().Name()) : std::string();
}

// Without the notice canvas the follow-up is dropped, and the chain goes no further.
void Satelite::PostNotice(float seconds, const std::string& content, std::function<void()> followUp) {
    if (CanvasSideNotice* notice = Manager::GetCanvasSideNotice())
        notice->Init(seconds, kHeader, content, std::move(followUp));
}

// The follow-ups act on whatever target is set when they run. If B is handed over while A still
// waits for its strike, the next strike hits B, and A gets its turn through HandOverNext if it is
// still alive.
void Satelite::Set(Entity* unit) {
    if (!unit || unit->IsDestroyed()) return;
    target = unit;
    if (std::none_of(handedOver.begin(), handedOver.end(),
                     [unit](const engine::Ref<Entity>& e) { return e.Get() == unit; }))
        handedOver.emplace_back(unit);
    const float seconds = static_cast<float>(engine::Random::Int(5, 12));
    std::string& text = NoticeText();
    text.assign("Adjusting Hammerfall to the imminent target categorized as ");
    AppendTargetName(text);
    PostNotice(seconds, text, &Satelite::ShowButton);
}

void Satelite::SetButton(bool flag) {
    CanvasPlay* hud = Manager::GetCanvasPlay();
    engine::Button* button = hud ? hud->GetSateliteButton() : nullptr;
    if (!button) return;
    button->GetObject().SetActive(flag);
    if (engine::CanvasAnimator* pulse = button->GetComponent<engine::CanvasAnimator>()) pulse->SetEnabled(flag);
}

void Satelite::ShowButton() {
    SetButton(true);
    if (CanvasPlay* hud = Manager::GetCanvasPlay()) hud->PlaySateliteSound1();
}

void Satelite::InitiateSatelite() {
    const Manager* m = Manager::m.Get();
    // Tested before the button is hidden, so a press without control leaves it up to be pressed
    // again.
    if (!m || !m->CanControl()) return;
    SetButton(false);
    // One value is both the announced time and the notice's length, so the strike comes when the
    // text says.
    const float arrival = engine::Random::Float(5.99f, 18.99f);
    std::string& text = NoticeText();
    text.assign("Estimated Hammerfall arrival time is ");
    text.append(engine::TextFormat::Float(arrival));
    text.append(" seconds");
    PostNotice(arrival, text, &Satelite::UseSatelite);
    if (CanvasPlay* hud = Manager::GetCanvasPlay()) hud->PlaySateliteSound2();
}

void Satelite::UseSatelite() {
    Entity* struck = target.Get();
    // A unit already dead keeps its body: striking it again would kill and count it twice.
    if (!struck || !struck->isAlive) {
        HandOverNext();
        return;
    }
    Manager* m = Manager::m.Get();
    if (m)
        if (ThirdPersonCamera* camera = m->thirdPersonCamera.Get())
            if (const Entity* user = m->user.Get()) camera->SetSplashShake(user->t->Position(), 40, 10);
    const glm::vec3 at = struck->t->Position();
    if (PoolManager* pools = Manager::GetPool())
        if (const auto laser = pools->sateliteLaser.GetObject())
            go.emplace_back(engine::Resources::Instantiate(*laser, at, engine::math::Identity()));
    std::string& name = StruckName();
    name.clear();
    AppendTargetName(name);
    // Taken off the list before the death call, while the pointer still identifies the unit;
    // entries whose unit is gone leave in the same pass.
    std::erase_if(handedOver, [struck](const engine::Ref<Entity>& e) { return !e || e.Get() == struck; });
    if (struck->onDieEnter) {
        const DamageSourceScope strike(DamageSource::Strike);
        struck->onDieEnter();
    }
    // Filled only after onDieEnter, because the strike notices share this string and one posted
    // during the death would overwrite it.
    std::string& text = NoticeText();
    text.assign("Hammerfall has now arrived for ");
    text.append(name);
    PostNotice(kStrikeNoticeSeconds, text, &Satelite::FinishSatelite);
    Manager::TakeScreenshotRandom(true);
}

void Satelite::FinishSatelite() {
    // With lasers put up at 0 s and 10 s, the call at 18.5 s takes the first and leaves the second
    // standing.
    if (!go.empty()) {
        engine::World::Destroy(go.front().Get());
        go.erase(go.begin());
    }
    HandOverNext();
}

void Satelite::HandOverNext() {
    std::erase_if(handedOver, [](const engine::Ref<Entity>& e) { return !IsLive(e); });
    if (IsLive(target)) return;
    // Set finds the unit already listed and adds no second entry; it stays listed until it is
    // struck or found dead.
    if (!handedOver.empty()) Set(handedOver.front().Get());
}

} // namespace game
