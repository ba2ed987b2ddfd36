/*
 * Builds a screen of playable tracks and keeps one row marked as playing. The clip names read from
 * the template become audio clips, and OnCreate makes a row for each under listHolder. A press
 * runs SoundtrackList::Play, which starts the row's clip and reports back to the screen, where
 * SetListAnim switches the animations and SetNowPlaying writes the name. Soundtrack opens the
 * screen when its scene starts.
 */
#include "game/screens/CanvasSoundtrack.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Node.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(SoundtrackList, [](SoundtrackList& c, FieldReader& f) {
    f("anim", c.anim)("title", c.title)("content", c.content)("icon", c.icon);
});

IRONHULL_REGISTER_COMPONENT(CanvasSoundtrack, [](CanvasSoundtrack& c, FieldReader& f) {
    f("listHolder", c.listHolder)("nowPlaying", c.nowPlaying);
    std::vector<std::string> names;
    f("clip", names);
    // Cleared first, so reading the fields again replaces the tracks instead of adding to them.
    c.clip.clear();
    for (const std::string& name : names) c.clip.push_back(engine::AudioClip::Get(name));
});

IRONHULL_REGISTER_COMPONENT(Soundtrack);

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered =
    UiHandlers::Register("CanvasSoundtrack.ExitToMenu", &CanvasSoundtrack::ExitToMenu) &&
    UiHandlers::Register("SoundtrackList.Play", &SoundtrackList::Play);
} // namespace

// Cuts everything up to the last slash: "Music/Boss/Theme" gives "Theme", a name without a slash
// comes back whole, and a null clip gives an empty string.
std::string ClipDisplayName(const engine::AudioClip* clip) {
    if (!clip) return {};
    const std::string& name = clip->Name();
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// ---- SoundtrackList ----

void SoundtrackList::Init(engine::AudioClip* track) {
    clip = track;
    if (engine::Text* t = title.Get()) t->SetText("Track");
    if (engine::Text* t = content.Get()) t->SetText(ClipDisplayName(track));
}

void SoundtrackList::Play() {
    // The soundtrack scene has no manager of its own: the fade runs only where one exists.
    if (!Option::IsAllSfxMute())
        if (Manager* manager = Manager::m.Get()) manager->FadeOutSfxRoutine();
    Manager::FadeOutAllMusic();
    Manager::PlayMusic(clip, true);
    if (CanvasSoundtrack* screen = Manager::GetCanvasSoundtrack()) {
        // Passing this row turns its animation on and every other listed row's off, so at most one
        // row looks as if it is playing.
        screen->SetListAnim(this);
        screen->SetNowPlaying(ClipDisplayName(clip));
    }
}

// Only the animation follows the flag; the icon is set to full white either way.
void SoundtrackList::SetAnim(bool flag) {
    if (engine::ClipPlayer* player = anim.Get()) player->SetEnabled(flag);
    if (engine::Image* image = icon.Get()) image->color = glm::vec4(1.f);
}

// ---- CanvasSoundtrack ----

void CanvasSoundtrack::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    for (engine::AudioClip* track : clip) {
        engine::Object* row = engine::Resources::Instantiate(kRowTemplate, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
        if (!row) continue;
        if (engine::Node* holder = listHolder.Get()) row->GetNode().SetParent(holder);
        row->GetNode().SetLocalScale(glm::vec3(1.f));
        SoundtrackList* item = Manager::ComponentOf<SoundtrackList>(row);
        // A row object without a SoundtrackList stays in the scene but is not listed, so
        // SetListAnim never reaches it.
        if (!item) continue;
        item->Init(track);
        // No row plays before its button is pressed.
        if (engine::ClipPlayer* player = item->anim.Get()) player->SetEnabled(false);
        list.emplace_back(item);
    }
}

void CanvasSoundtrack::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
}

void CanvasSoundtrack::ExitToMenu() {
    Manager::LoadScene("Menu", 2);
}

// Compares by address; a client that is not in the list, or is null, switches every row's
// animation off.
void CanvasSoundtrack::SetListAnim(const SoundtrackList* client) {
    for (const engine::Ref<SoundtrackList>& row : list)
        if (SoundtrackList* item = row.Get()) item->SetAnim(item == client);
}

void CanvasSoundtrack::SetNowPlaying(const std::string& name) {
    if (engine::Text* t = nowPlaying.Get()) t->SetText("Now Playing >>\n" + name);
}

// ---- Soundtrack ----

void Soundtrack::OnStart() {
    if (CanvasSoundtrack* screen = Manager::GetCanvasSoundtrack()) screen->Set(true);
}

} // namespace game
