#include "game/core/manager/Manager.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/Services.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/progress/ScoreCounter.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/core/waves/Burrower.h"
#include "game/pirates/UF_Mothership.h"
#include "game/player/Radar.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasResult.h"
#include "game/screens/CanvasUpgrade.h"
#include "game/screens/CustomCursor.h"
#include "game/screens/FadeIn.h"
#include "game/screens/LoadScene.h"
#include "game/screens/ScreenCapture.h"

namespace game {

// "type" names the component class in data, so the scene type goes under "sceneType".
IRONHULL_REGISTER_COMPONENT(Manager, [](Manager& c, FieldReader& f) {
    f("sceneType", c.type,
      {{"Game", Manager::SceneType::Game},
       {"Menu", Manager::SceneType::Menu},
       {"Ending", Manager::SceneType::Ending}});
    f("hideBurrow", c.hideBurrow);
});

namespace {

// The statics of this file outlive scenes; tests put them back to their start-up values.
const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Manager::m.Reset();
                                     Manager::version = "1.0.0f";
                                     Manager::maxLevel = 100;
                                     Manager::layerGround = {};
                                     Manager::layerObstacle = {};
                                     Manager::layerMilitary = {};
                                     Manager::layerBug = {};
                                     Manager::layerPirate = {};
                                     Manager::stringBuilder.clear();
                                     Manager::fadeIn.Reset();
                                     Manager::loader.Reset();
                                     Manager::hasScreenshot = false;
                                 }),
                                 true);

// The layers are a fixed table, so an unknown name can only be a mistake in this file.
LayerMask MaskOf(std::string_view name) {
    const uint32_t mask = engine::Layers::Mask(name);
    assert(mask != 0 && "unknown layer name");
    return LayerMask(mask);
}

} // namespace

void Manager::OnCreate() {
    (void)kStaticsRegistered;
    m = this;

    entity.assign(kEntitySlots, {});
    entityReach = 0;
    missile.assign(kMissileSlots, {});
    missileReach = 0;
    radarCircle.assign(kRadarCircleSlots, {});

    stringBuilder.clear();
    // A wave cut short by a retry or an exit leaves its spawn points behind; near the old tank they
    // would send this scene's groups far from the player.
    ClearSpawnPoint();

    layerGround = MaskOf("Ground");
    layerObstacle = MaskOf("Obstacle");
    layerMilitary = MaskOf("Military");
    layerBug = MaskOf("Bug");
    layerPirate = MaskOf("Pirate");

    Option::Load();
    InitAd();
    StartRoutine(OpenInitialCanvas());

    switch (type) {
    case SceneType::Game:
        InitGame();
        break;
    case SceneType::Menu:
        InitMenu();
        break;
    case SceneType::Ending:
        InitEnding();
        break;
    }

    SetGraphics();
}

void Manager::InitGame() {
    // Room for more than a level holds, taken at its start, so that these lists do not grow in play.
    entityClassDied.reserve(2048);
    burrowerActive.reserve(256);
    mothership.reserve(256);
    GetTank();
    GetPool();
    GetGUI();
    GetScoreCounter();
    StartRoutine(CheckEnemyRoutine());
    StartRoutine(SetLevelBriefing());
}

void Manager::InitMenu() {
    GetTank();
    GetCanvasMenu();
    if (!hasScreenshot) SetShareTexture(ScreenCapture::GetDefaultTex());
}

void Manager::InitEnding() {
    GetTank();
}

engine::Routine Manager::OpenInitialCanvas() {
    co_await engine::Seconds(1.f);
    while (isOpeningInitialCanvasProhibited)
        co_await engine::Seconds(1.f);
    if (type == SceneType::Game) {
        if (CanvasPlay* hud = GetCanvasPlay()) hud->Set(true);
    } else if (type == SceneType::Menu) {
        if (CanvasMenu* menu = GetCanvasMenu()) menu->Set(true);
    }
}

engine::Routine Manager::CheckEnemyRoutine() {
    GetCanvasSideWarning();
    for (;;) {
        co_await engine::Seconds(1.f);
        CheckEnemy();
    }
}

// ---- Gates ----

bool Manager::IsGame() {
    return m && m->type == SceneType::Game;
}
bool Manager::IsMenu() {
    return m && m->type == SceneType::Menu;
}
bool Manager::IsEnding() {
    return m && m->type == SceneType::Ending;
}
bool Manager::IsUserPresent() {
    return m && m->user;
}
bool Manager::IsUserAlive() {
    return IsUserPresent() && m->user->isAlive;
}

bool Manager::IsRoamCam() {
    Manager* mgr = m.Get();
    if (!mgr) return false;
    ThirdPersonCamera* camera = mgr->thirdPersonCamera.Get();
    return camera && camera->useRoamCam;
}

bool Manager::CanControl() const {
    return IsUserAlive() && !isPaused && !hasEnded && !IsRoamCam();
}

bool Manager::IsLoadingScene() {
    // Until the loader takes over every switch, a switch already due counts as a load under way too.
    return loader || engine::World::IsSceneSwitchPending();
}

bool Manager::CanShowNormalCanvas() {
    return !IsLoadingScene();
}
bool Manager::IsMobile() {
    return engine::Services::IsMobile();
}

// ---- Enemy presence ----

int Manager::CountAliveEnemies() const {
    int count = 0;
    for (const engine::Ref<Entity>& slot : UsedEntitySlots())
        if (const Entity* e = slot.Get())
            if (e->faction != Faction::Military && e->isAlive) ++count;
    return count;
}

void Manager::CheckEnemy() {
    aliveEnemyCount = CountAliveEnemies();
    isEnemyPresents = aliveEnemyCount > 0 || !burrowerActive.empty();
}

void Manager::RemoveBurrowerActive(Burrower* client) {
    for (auto it = burrowerActive.begin(); it != burrowerActive.end(); ++it)
        if (client && it->Get() == client) {
            burrowerActive.erase(it);
            return;
        }
}

void Manager::RemoveMothership(UF_Mothership* client) {
    for (auto it = mothership.begin(); it != mothership.end(); ++it)
        if (client && it->Get() == client) {
            mothership.erase(it);
            return;
        }
}

// ---- Pause and level end ----

bool Manager::Pause(bool val) {
    if (fadeIn || IsLoadingScene() || isPauseProhibited) return false;
    isPaused = val;
    engine::Audio::SetListenerPaused(isPaused);
    engine::Clock::SetTimeScale(isPaused ? 0.f : 1.f);
    SetBlur(isPaused);
    return isPaused;
}

void Manager::OnLevelComplete() {
    if (IsLoadingScene()) return;
    // A tank that died after the field was cleared (a missile still in flight during the last wait)
    // has lost: the game-over path stands, and nothing is saved or granted.
    if (!IsUserAlive()) return;
    Manager* mgr = m.Get();
    mgr->hasEnded = true;

    if (Radar* r = mgr->radar.Get()) r->Set(false);
    if (ThirdPersonCamera* camera = mgr->thirdPersonCamera.Get()) camera->SetRoamCam();

    const float curHp = mgr->user->curHp;
    SaveReachedLevel();
    SaveLevelScore(LevelScoreOf(curHp));
    const ScoreCounter* counter = GetScoreCounter();
    SaveHighScore(HighScoreOf(curHp, counter ? counter->score : 0));

    const int level = CurLevelIndex();
    Tank::GiveUpgradePoint(level);
    if (CanvasUpgrade* upgrade = GetCanvasUpgrade()) upgrade->SetNextLevel(level);

    if (CanvasPlay* hud = GetCanvasPlay()) hud->Set(false);
    if (CanvasResult* result = GetCanvasResult()) result->Set(true);
    if (CustomCursor* cursor = GetCustomCursor()) cursor->Set(true);
}

// ---- Score conversions ----

int Manager::TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (value <= lo) return std::numeric_limits<int>::min();
    if (value >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

int Manager::LevelScoreOf(float curHp) {
    return TruncateToInt(curHp);
}

int Manager::HighScoreOf(float curHp, int score) {
    // In single precision, as the score has always been computed: 57.8 hit points at a score of 250
    // give 144.5, stored as 144.
    const float scaled = curHp * (static_cast<float>(score) / 100.f);
    return TruncateToInt(scaled);
}

} // namespace game
