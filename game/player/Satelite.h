#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
}

namespace game {

class Entity;

// The orbital strike "Hammerfall". A stunned elite hands itself over; a side notice announces that the
// strike is being adjusted to it and, when it runs out, the HUD's strike button comes up. Pressing it
// announces a random arrival time; when that notice runs out the laser comes down on the target, which
// dies at once, and a last notice stays while the laser does.
//
// The chain lives in statics and in the follow-ups of the side notices; the component only carries the
// laser's sound into the effects' volume group.
class Satelite : public engine::Component {
public:
    // The header of every strike notice.
    static constexpr const char* kHeader = "Hammerfall";
    // Seconds the last notice, and the laser with it, stays.
    static constexpr float kStrikeNoticeSeconds = 18.5f;

    // The unit the strike is aimed at; every new request replaces it.
    static inline engine::Ref<Entity> target;
    // The lasers still standing, oldest first: a second strike within the last one's notice must not
    // have its laser taken away by the first one's end.
    static inline std::vector<engine::Ref<engine::Object>> go;
    // Every unit handed over and not yet struck, oldest first. A request replaces the target, so an
    // elite stunned before another's strike lands would otherwise stay stunned for good and hold the
    // level open; each strike's end hands the next one still alive over again.
    static inline std::vector<engine::Ref<Entity>> handedOver;

    engine::Ref<engine::AudioSource> audLaser;

    void OnCreate() override;

    // A stunned unit asks for the strike. Ignored when the unit does not exist.
    static void Set(Entity* unit);
    // Room for the chain's notices and lists, taken at a level's start (the strike itself comes in play).
    static void KeepRoom();
    // The strike button's handler, through the HUD.
    static void InitiateSatelite();
    // The follow-ups of the three notices.
    static void ShowButton();
    static void UseSatelite();
    static void FinishSatelite();
    static void SetButton(bool flag);

    // The target's object name without "(Clone)"; empty without a target.
    static std::string TargetName();

private:
    // After a strike, or a strike that found nothing to hit: the next waiting unit, when no live
    // target's chain is already under way.
    static void HandOverNext();
    static void PostNotice(float seconds, const std::string& content, std::function<void()> followUp);
};

} // namespace game
