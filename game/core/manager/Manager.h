#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"
#include "engine/platform/Advertising.h"
#include "game/core/pools/BugPool.h"
#include "game/core/units/Entity.h"
#include "game/core/units/EntityClass.h"
#include "game/core/manager/LayerMask.h"
#include "game/core/pools/Pool.h"
#include "game/core/waves/SpawnPoint.h"

namespace engine {
class AudioClip;
class GuiLayer;
class Light;
class Node;
class RenderTexture;
class Texture;
} // namespace engine

namespace game {

class Burrower;
class CanvasComplete;
class CanvasCredit;
class CanvasEnding;
class CanvasHelp;
class CanvasLeaderboard;
class CanvasLevel;
class CanvasMenu;
class CanvasPause;
class CanvasPlay;
class CanvasResult;
class CanvasRetry;
class CanvasSetting;
class CanvasSideHullNotify;
class CanvasSideNotice;
class CanvasSideWarning;
class CanvasSoundtrack;
class CanvasSubmit;
class CanvasUpgrade;
class CustomCursor;
class Entity;
class FadeIn;
class GUIManager;
class LoadScene;
class Missile;
class MusicPlayer;
class Operator;
class Pad;
class PoolManager;
class Radar;
class RadarCircle;
class ScoreCounter;
class Spawner;
class Tank;
class ThirdPersonCamera;
class UF_Mothership;

// The hub of one scene. Every level, menu and ending scene holds exactly one; `Manager::m` is the
// running scene's. It has no per-frame step: its periodic work runs in routines on its own object,
// so it stops with the scene and stands still while the game is paused.
//
// The class is split by concern, one source file each; the sections below follow the same split.
namespace manager_detail {

// The turns about the vertical that the units ask for are a few whole angles, asked again frame after
// frame: each is worked out once and kept by the bits of its angle.
inline const glm::quat& YawTurn(float degrees) {
    static engine::math::KeptByBits<float, glm::quat, 6> kept;
    return kept.Get(degrees, [](float d) { return engine::math::AngleAxis(d, glm::vec3(0.f, 1.f, 0.f)); });
}

} // namespace manager_detail

class Manager : public engine::Component {
public:
    enum class SceneType : int32_t {
        Game = 0,   // a level scene or the endless scene
        Menu = 1,   // the menu scene
        Ending = 2, // the ending scene
    };

    void OnCreate() override;

    // =====================================================================================
    // Scene start, flags, gates, pause, level end (Manager.cpp)
    // =====================================================================================

    // ---- Scene values ----
    SceneType type = SceneType::Game;
    // Read by the burrow spawner.
    bool hideBurrow = false;

    // ---- Filled in by the objects themselves on their creation ----
    // The tank's unit component.
    engine::Ref<Entity> user;
    engine::Ref<ThirdPersonCamera> thirdPersonCamera;
    engine::Ref<Radar> radar;
    engine::Ref<Pad> dpad;
    engine::Ref<Pad> rpad;
    // Hit-tests touches on the pads.
    engine::Ref<engine::GuiLayer> UILayer;

    // ---- Scene state ----
    // The level is over: units ignore hits and the player no longer steers. Never cleared.
    bool hasEnded = false;
    bool isPaused = false;
    bool isPauseProhibited = false;
    // The level briefing waits while set.
    bool isLevelBreifingProhibited = false;
    // The first-screen routine waits while set.
    bool isOpeningInitialCanvasProhibited = false;
    bool isEndless = false;
    // A live enemy is registered or a burrow spawner is still at work.
    bool isEnemyPresents = false;
    // Registered live units that are not Military.
    int aliveEnemyCount = 0;
    std::vector<engine::Ref<Burrower>> burrowerActive;
    std::vector<engine::Ref<UF_Mothership>> mothership;

    // ---- Statics that outlive the scene ----
    static inline engine::Ref<Manager> m;
    static inline std::string version = "1.0.0f";
    static inline int maxLevel = 100;
    static inline LayerMask layerGround;
    static inline LayerMask layerObstacle;
    static inline LayerMask layerMilitary;
    static inline LayerMask layerBug;
    static inline LayerMask layerPirate;
    // Shared scratch text, made anew with each manager.
    static inline std::string stringBuilder;
    // The fade overlay that exists at the moment; set by the overlay.
    static inline engine::Ref<FadeIn> fadeIn;
    // The scene loader; it exists only while a load is under way.
    static inline engine::Ref<game::LoadScene> loader;

    // ---- Gates (false when there is no manager) ----
    static bool IsGame();
    static bool IsMenu();
    static bool IsEnding();
    static bool IsUserPresent();
    static bool IsUserAlive();
    static bool IsRoamCam();
    bool CanControl() const;
    // A loader exists, or a scene switch is already due.
    static bool IsLoadingScene();
    static bool CanShowNormalCanvas();
    static bool IsMobile();

    // ---- Enemy presence ----
    void CheckEnemy();
    void RemoveBurrowerActive(Burrower* client);
    void RemoveMothership(UF_Mothership* client);

    // ---- Pause and level end ----
    // The new paused state, or false when refused.
    bool Pause(bool val);
    static void OnLevelComplete();

    // ---- Score conversions ----
    // Drops the fraction; out of range values are clamped to int and NaN gives 0.
    static int TruncateToInt(double value);
    // The level score: the hull's remaining hit points.
    static int LevelScoreOf(float curHp);
    // The level's high score: hit points scaled by the kill score / 100.
    static int HighScoreOf(float curHp, int score);

    // =====================================================================================
    // Scene loading (ManagerFlow.cpp)
    // =====================================================================================

    // Behind a fade. Dropped while a load is under way.
    static void LoadScene(const std::string& scene);
    // Behind loading screen `type` (1 or 2). Dropped while a load is under way.
    static void LoadScene(const std::string& scene, int type);
    // The two-argument form after `delay` seconds, on this manager: it is lost if this scene goes first.
    void LoadScene(const std::string& scene, int type, float delay);
    // Run by the scene loader at the moment it switches scenes.
    static void InstantLoadSceneCompleteInit();
    // Every active screen: hidden at once with forceDeactivate, otherwise its show/hide handler.
    static void SetAllCanvas(bool flag, bool forceDeactivate);
    // A new fade overlay each call.
    static FadeIn* SetFadeIn(float second, bool instantCover);

    // =====================================================================================
    // Registries (ManagerRegistry.cpp) and targeting queries (ManagerQueries.cpp)
    // =====================================================================================

    static constexpr int kEntitySlots = 256;
    static constexpr int kMissileSlots = 128;
    static constexpr int kRadarCircleSlots = 128;

    // Non-owning slots; a slot whose object is gone counts as free. Never compacted: the slot index
    // is the tie-break of every query.
    std::vector<engine::Ref<Entity>> entity;
    // The slots that ever held an entity since the scene began: every slot past them is empty, so
    // a walk over the live ones may stop there (a newcomer takes the first free slot).
    std::span<const engine::Ref<Entity>> UsedEntitySlots() const { return {entity.data(), entityReach}; }
    std::vector<engine::Ref<Missile>> missile;
    // Likewise the missile slots that ever held a missile: the search for the nearest stops there.
    size_t missileReach = 0;
    std::vector<engine::Ref<RadarCircle>> radarCircle;
    size_t entityReach = 0;

    bool CanAddEntity() const;
    bool AddEntity(Entity* newEntity);
    bool RemoveEntity(Entity* client);
    bool AddMissile(Missile* newMissile);
    bool RemoveMissile(Missile* client);
    bool CanAddRadarCircle() const;
    bool AddRadarCircle(RadarCircle* newRadarCircle);
    bool RemoveRadarCircle(RadarCircle* client);
    bool HasDuplicatedRadarCircle(glm::vec3 pos) const;

    // ---- Faction tests and masks ----
    // `target` exists, is not neutral and is of another faction than `client` (false without a client).
    static bool IsTargetEnemy(const Entity* target, const Entity* client) {
        if (!target || target->IsDestroyed() || !client || client->IsDestroyed()) return false;
        return !target->isNeutral && target->faction != client->faction;
    }
    static bool IsBug(const Entity* client);
    // The layers of a unit's enemies.
    static LayerMask GetEnemyLayer(const Entity* client);

    // ---- Targeting (null when nothing qualifies) ----
    bool IsTargetEligible(int slot, const Entity* client) const;
    // As IsTargetEligible without the ground test.
    bool IsTargetEligibleAll(int slot, const Entity* client) const;
    bool IsMissileEligible(int slot, const Entity* client) const;
    Entity* GetNearTarget(const Entity* client) const;
    // Nearest within `angle` degrees of `direction`, the cone measured to the unit's centre.
    Entity* GetNearTargetFront(const Entity* client, glm::vec3 direction, int angle) const;
    // As GetNearTargetFront, also over units still climbing out, with a flat cone.
    Entity* GetNearTargetFrontAll(const Entity* client, glm::vec3 direction, int angle) const;
    // The first eligible unit scanning up from `index`, then down.
    Entity* GetRandomTarget(const Entity* client, int index) const;
    // The first eligible unit after `exceptFrom`'s slot, else from a random start.
    Entity* GetRandomTargetExceptFrom(const Entity* client, const Entity* exceptFrom) const;
    Missile* GetNearMissile(const Entity* client) const;

    // ---- Objects that register themselves ----
    // Nothing when the current manager already has a ring at `pos`.
    static void SetRadarCircle(glm::vec4 color, glm::vec3 pos, float size, float speed, int count,
                               float alpha, Entity* entity, bool destroyIfNoEntity);
    void SetNotableEnemyRadarCircle(Entity* entity);
    void SetAntiMissile(Entity* client, engine::Node* holder, int range, float interval, int count);

    // The component of class T on an instance's root object, else the first one in its subtree.
    template <class T> static T* ComponentOf(engine::Object* root) {
        if (!root) return nullptr;
        if (T* c = root->GetComponent<T>()) return c;
        return root->GetComponentInChildren<T>(true);
    }

    // =====================================================================================
    // Geometry and ray helpers (ManagerGeometry.cpp)
    // =====================================================================================

    // Degrees to radians and back, as the game has always rounded them.
    static constexpr float kDegToRad = 0.017453292f;
    static constexpr float kRadToDeg = 57.29578f;
    // Shorter vectors count as zero: they normalise to the zero vector.
    static constexpr float kVectorEpsilon = 0.00001f;

    // `b` lies to the left of `a` seen from above.
    static bool IsVectorLeft(glm::vec3 a, glm::vec3 b);
    // The unsigned angle between the two in degrees, 0 to 180; 90 when either is (nearly) zero.
    static float UnsignedAngle(glm::vec3 a, glm::vec3 b);
    // The signed turn from `a` to `b` in degrees: negative when `b` lies to the left.
    static float GetAngleDotCrossed(glm::vec3 a, glm::vec3 b);
    static glm::vec3 GetVectorRotatedAround(glm::vec3 vector, float angle, glm::vec3 axis);
    // Clockwise seen from above: forward turns towards right. Inline, as the sidestepping units ask
    // for it every frame.
    static glm::vec3 GetVectorRotatedAlongY(glm::vec3 vector, float angle) {
        return manager_detail::YawTurn(angle) * vector;
    }
    // Counter-clockwise seen from above, through the polar angle of the flat part; a vector with
    // negative x turns as its opposite would.
    static glm::vec3 GetVectorRotated(glm::vec3 vector, float angle);
    // Flattened onto the ground plane.
    static glm::vec3 Vector2D(glm::vec3 vector) { return {vector.x, 0.f, vector.z}; }
    // `angle` kept within plus or minus `limit`.
    static float TurretThrottled(float angle, float limit);

    // The highest surface of the mask on the vertical line through `pos` (ground by default).
    static engine::RayHit RaycastGround(glm::vec3 pos);
    static engine::RayHit RaycastGround(glm::vec3 pos, LayerMask layer);
    // `pos` at the hit's height when something was hit, else `pos` unchanged.
    glm::vec3 HitPointSafePos(const engine::RayHit& hit, glm::vec3 pos) const;
    // `to` is a direction. The two take range and mask in opposite orders.
    static bool CheckRay(glm::vec3 from, glm::vec3 to, LayerMask layer, float range);
    static engine::RayHit Raycast(glm::vec3 from, glm::vec3 to, float range, LayerMask layer);

    // (x, 0, z), x drawn before z, each in [-range, range].
    static glm::vec3 GetRandomPos(float range);
    // The interface green.
    static glm::vec4 SciFiGreenCol();
    // The scale of the touch pads' pixel sizes: 1 below 960 pixels of screen width, else 2.
    static int UIFactor();
    // Real seconds since start-up, unaffected by pause, less `awakeTime`.
    static float RealTime(float awakeTime);

    // =====================================================================================
    // Shared-object services (ManagerServices.cpp)
    // =====================================================================================

    // Each holds its object across calls; a held object that has been destroyed (usually by a scene
    // switch) is made again from its template on the next call.
    static inline engine::Ref<Tank> tank;
    static inline engine::Ref<PoolManager> pool;
    static inline engine::Ref<GUIManager> gui;
    static inline engine::Ref<ScoreCounter> scoreCounter;
    static inline engine::Ref<Operator> m_operator;
    static inline engine::Ref<CustomCursor> customCursor;
    static inline engine::Ref<engine::Light> directionalLight;
    static inline engine::Ref<CanvasPlay> canvasPlay;
    static inline engine::Ref<CanvasResult> canvasResult;
    static inline engine::Ref<CanvasPause> canvasPause;
    static inline engine::Ref<CanvasSetting> canvasSetting;
    static inline engine::Ref<CanvasUpgrade> canvasUpgrade;
    static inline engine::Ref<CanvasMenu> canvasMenu;
    static inline engine::Ref<CanvasEnding> canvasEnding;
    static inline engine::Ref<CanvasSoundtrack> canvasSoundtrack;
    static inline engine::Ref<CanvasLevel> canvasLevel;
    static inline engine::Ref<CanvasHelp> canvasHelp;
    static inline engine::Ref<CanvasCredit> canvasCredit;
    static inline engine::Ref<CanvasRetry> canvasRetry;
    static inline engine::Ref<CanvasComplete> canvasComplete;
    static inline engine::Ref<CanvasLeaderboard> canvasLeaderboard;
    static inline engine::Ref<CanvasSubmit> canvasSubmit;
    static inline engine::Ref<CanvasSideNotice> canvasSideNotice;
    static inline engine::Ref<CanvasSideWarning> canvasSideWarning;
    static inline engine::Ref<CanvasSideHullNotify> canvasSideHullNotify;
    // The native-share object.
    static inline engine::Ref<engine::Object> shareService;

    // The templates of the two platform objects, and the name the leaderboard client finds itself by.
    static constexpr const char* kShareServiceTemplate = "Share Service";
    static constexpr const char* kLeaderboardClientTemplate = "Leaderboard Client";
    static constexpr const char* kLeaderboardClientName = "Leaderboard Client";

    static Tank* GetTank();
    static PoolManager* GetPool();
    static GUIManager* GetGUI();
    static ScoreCounter* GetScoreCounter();
    static Operator* GetOperator();
    static CustomCursor* GetCustomCursor();
    static game::LoadScene* GetSceneLoader();
    // Pointing straight down.
    static engine::Light* GetDirectionalLight();
    static CanvasPlay* GetCanvasPlay();
    static CanvasResult* GetCanvasResult();
    static CanvasPause* GetCanvasPause();
    static CanvasSetting* GetCanvasSetting();
    static CanvasUpgrade* GetCanvasUpgrade();
    static CanvasMenu* GetCanvasMenu();
    static CanvasEnding* GetCanvasEnding();
    static CanvasSoundtrack* GetCanvasSoundtrack();
    static CanvasLevel* GetCanvasLevel();
    static CanvasHelp* GetCanvasHelp();
    static CanvasCredit* GetCanvasCredit();
    static CanvasRetry* GetCanvasRetry();
    static CanvasComplete* GetCanvasComplete();
    static CanvasLeaderboard* GetCanvasLeaderboard();
    static CanvasSubmit* GetCanvasSubmit();
    static CanvasSideNotice* GetCanvasSideNotice();
    static CanvasSideWarning* GetCanvasSideWarning();
    static CanvasSideHullNotify* GetCanvasSideHullNotify();
    // Kept across scene loads by this service.
    static engine::Object* GetShareService();
    // A new client on every call, named so that it finds itself, kept across scene loads.
    static void SetLeaderboardClient();
    // Nothing is kept of it.
    static void SetPreloader();

    // =====================================================================================
    // Spawn placement (ManagerSpawn.cpp)
    // =====================================================================================

    // The spawn areas of the waves at work, shared by every wave of every scene; a wave that finishes
    // empties it for all, and so does every new scene's manager.
    static inline std::vector<SpawnPoint> spawnPoint;

    // Appends a record, which draws its point at once.
    static void AddSpawnPoint(bool isGroup, int groupNum, int rangeFromUser);
    // The first record that is a group with this number and range; -1 when there is none.
    static int GetSameGroupSpawnPointIndex(int groupNum, int rangeFromUser);
    static void ClearSpawnPoint();
    // A ground point `radius` from the tank on a random whole-degree bearing; the point itself where
    // no ground lies on that vertical line.
    glm::vec3 GetSpawnPosFromUser(int radius) const;
    // `count` objects of kind `poolNum` around `startPos`, the first at once and then one every 0.1 to
    // 0.5 s, on this manager; the enemy count is refreshed at once.
    void SetPool(Pool poolNum, int count, glm::vec3 startPos, int spacing);
    // `count` debris pieces at once, each turned at random.
    static void SetDebris(int count, glm::vec3 startPos, int spacing);
    // Shuffles in place; a static spawner neither moves nor has another moved into its place.
    static void RandomizeSpawnerOrder(std::vector<engine::Ref<Spawner>>& spawner);
    // The size of hole a creature kind asks the burrow spawner for.
    int GetBugHoleSize(BugPool pool) const;

    // =====================================================================================
    // Saved progress (ManagerProgress.cpp)
    // =====================================================================================

    static inline std::string tagnameReachedLevel = "CurReachedLevel";
    static inline std::string tagnameLevelScore = "LevelScore";
    static inline std::string tagnameHighScore = "HighScore";
    static inline std::string tagnameEntityClassBrief = "entityClassBriefInfo";
    // Every saved value is addressed through this prefix.
    static constexpr const char* kSaveAddress = "save.txt?tag=";

    // The level number of a "Level - n" scene; 0 in a scene without one.
    static int CurLevelIndex();
    // The save index of the per-level keys: the level number less one.
    static int CurLevelArrayIndex();
    // The digits of the scene name as a number; 0 when it has none.
    static int CurrentLevelNumber();
    // Piece `index` of `str` split at every occurrence of any of `split` (empty pieces kept), as a
    // whole number; 0 when it is not one or there is no such piece.
    static int ParseInt(std::string_view str, const std::vector<std::string>& split, int index);

    // Written only when the finished level is beyond the stored one.
    static void SaveReachedLevel();
    static int LoadReachedLevel();
    // Write-once: only while the stored value of the running level is 0.
    static void SaveLevelScore(int curHp);
    static int LoadLevelScore(int index);
    static std::string TagnameLevelScore(int index);
    static void SaveHighScore(int highscore);
    static int LoadHighScore(int index);
    static std::string TagnameHighScore(int index);
    // The sum over every level.
    static int TotalHighScore();
    static void SaveEntityClassBrief(EntityClass entityClass);
    static bool LoadEntityClassBrief(EntityClass entityClass);
    // The medal's three children show one, two or three stars by the score.
    static void SetMedal(engine::Node* medal, int score);

    // =====================================================================================
    // Settings, graphics and audio groups (ManagerSettings.cpp)
    // =====================================================================================

    // This scene's ambient light has been moved into the directional light.
    bool hasSetDirectionalLight = false;
    // Every music player that has not ended yet; they outlive scenes.
    static inline std::vector<engine::Ref<MusicPlayer>> musicPlayer;

    void SetGraphics();
    static void SetShadow(bool flag);
    static void SetBloom(bool flag);
    static void SetBlur(bool flag);
    static void PauseEffect(bool flag);
    static MusicPlayer* PlayMusic(engine::AudioClip* clip, bool isLoop);
    static void RemoveMusic(MusicPlayer* music);
    static void FadeOutAllMusic();
    static bool IsMusicPlaying();
    // Lowers every sound effect to silence over as many seconds as its volume.
    void FadeOutSfxRoutine();

    // =====================================================================================
    // Kill queue (ManagerScore.cpp)
    // =====================================================================================

    // Kinds of the enemies that died, oldest first, waiting to be counted.
    std::vector<EntityClass> entityClassDied;
    void OnEntityDied(EntityClass entityClass, bool isEnemy);
    // The oldest waiting kind, taken out; User when none waits.
    EntityClass GetEntityClassDied();
    static float GetScoreClass(EntityClass entityClass);

    // =====================================================================================
    // Level and enemy briefings (ManagerBriefing.cpp)
    // =====================================================================================

    // Started when a game scene starts: the level's hint 4 s in, once the help page is closed.
    engine::Routine SetLevelBriefing();
    // The current level's hint; empty in a level without one and in a scene without a level number.
    static std::string GetLevelBriefing();
    // Briefs a kind the first time one of its units is created in this save (every time when the
    // unit's template asks); the flag is stored also for kinds without a text.
    static void SetSideNoticeInfoOnEntityClass(EntityClass entityClass, bool showInfoAlways);
    // The kind's briefing text; empty for kinds without one and values outside the kinds.
    static std::string_view GetBriefingClass(EntityClass entityClass);

    // =====================================================================================
    // Screenshots and sharing (ManagerScreenshot.cpp)
    // =====================================================================================

    // A screenshot has been taken in this run; never cleared.
    static inline bool hasScreenshot = false;
    // The first call of a run always takes a screenshot 0.5 s later, a forced one too; after that
    // about one call in four (24 in 100) does; on the running scene's manager.
    static void TakeScreenshotRandom(bool forced);
    void TakeScreenshotDelayed();
    // At the end of the current frame.
    void TakeScreenshot();
    // The level's last screenshot, until the next result screen turns it into its picture.
    static inline std::shared_ptr<engine::RenderTexture> screenshotRT;
    static void SetShareTexture(std::shared_ptr<engine::Texture> tex);
    // The result screen's picture: the texture itself (a sprite over all of it); none without one.
    static std::shared_ptr<engine::Texture> TextureToSprite(std::shared_ptr<engine::Texture> tex);
    static void OpenShareNative();
    static void OpenURL(const std::string& url);
    static std::string AppMainPageAddress();
    static inline std::string SocialPageAddress = "https://social.example.com/ironhull";
    static inline std::string VideoPageAddress = "https://video.example.com/ironhull";

    // =====================================================================================
    // Advertising (ManagerAdvertising.cpp)
    // =====================================================================================

    // Requests counted since the last video request.
    static inline int adRequestedCount = 0;
    // The game's identifier with the advertising service.
    static inline std::string adGameId = "3748261";
    // Initialises the advertising service unless it already is.
    void InitAd();
    // Every third request asks for the video `delay` seconds later, on this manager.
    void RequestAdCountDelayed(int delay);
    // Shows the video placement when the service has it ready; logs the service's state either way.
    static void ShowRewardedAd();
    // The result of a video is not used.
    static void HandleShowResult(engine::AdService::ShowResult result);
    static void VideoAdFinishListener();

private:
    void InitGame();
    void InitMenu();
    void InitEnding();
    engine::Routine OpenInitialCanvas();
    engine::Routine CheckEnemyRoutine();
    engine::Routine LoadSceneIn(std::string scene, int type, float delay);
    engine::Routine ShowAdDelayed(int delay);
    engine::Routine ScreenshotIn(float delay);
    engine::Routine GetScreenshot();
    engine::Routine FadeOutSfx();
    engine::Routine SetPoolRoutine(Pool poolNum, int count, glm::vec3 startPos, int spacing);
    // Registered live units that are not Military.
    int CountAliveEnemies() const;
};

} // namespace game
