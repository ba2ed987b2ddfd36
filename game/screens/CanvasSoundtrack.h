#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class ClipPlayer;
class Image;
class Node;
class Text;
} // namespace engine

namespace game {

class CanvasEntity;

// One row of the soundtrack screen: a track with its play button.
class SoundtrackList : public engine::Component {
public:
    // ---- Fields, in declared order ----
    engine::AudioClip* clip = nullptr;
    // The row's playing look; running only on the row whose track plays.
    engine::Ref<engine::ClipPlayer> anim;
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> content;
    engine::Ref<engine::Image> icon;

    void Init(engine::AudioClip* clip);
    // The play button: fades out the effects and all music, then plays this row's track, looped.
    void Play();
    void SetAnim(bool flag);
};

// The soundtrack screen: one row per track, built once, and a line naming the track now playing.
class CanvasSoundtrack : public engine::Component {
public:
    static constexpr const char* kRowTemplate = "Canvas/Soundtrack List";

    // ---- Fields, in declared order ----
    engine::Ref<CanvasEntity> entity;
    std::vector<engine::Ref<SoundtrackList>> list;
    engine::Ref<engine::Node> listHolder;
    std::vector<engine::AudioClip*> clip;
    engine::Ref<engine::Text> nowPlaying;

    void OnCreate() override;

    void Set(bool flag);
    void ExitToMenu();
    void SetListAnim(const SoundtrackList* client);
    void SetNowPlaying(const std::string& name);
};

// The soundtrack scene's own component: it opens the soundtrack screen.
class Soundtrack : public engine::Component {
public:
    void OnStart() override;
};

// What the soundtrack screen shows as a clip's name: its file name without the folders.
std::string ClipDisplayName(const engine::AudioClip* clip);

} // namespace game
