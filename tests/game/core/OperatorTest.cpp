/*
 * Checks spoken reports played through one audio source, and two small scene helpers. The first
 * fixture defines the clips and builds a voice object; its tests call a report method and then
 * read the audio engine's live voices to see which clips sound. One test takes the operator from
 * template data instead. The remaining tests cover a component that numbers an object by its
 * siblings' names, and one that passes two pads to the manager.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/core/manager/GUIManager.h"
#include "game/core/scene/NameAppendIndex.h"
#include "game/core/scene/Operator.h"
#include "game/core/settings/Option.h"
#include "game/player/Pad.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Audio;
using engine::Object;
using engine::World;
using game::Manager;
using game::Operator;

namespace {

const std::vector<std::string> kLines = {"Activities", "Detecting", "Hostiles", "Hull35",
                                         "Hull70",     "Incoming",  "Sir",      "Warning"};

class OperatorTest : public test::GameCoreFixture {
protected:
    void SetUp() override {
        GameCoreFixture::SetUp();
        for (const std::string& line : kLines)
            engine::AudioClip::Define(line, 2.0);
        // The batch holds back the components' set-up until EndBatch(), so the operator starts
        // with its source and its clip list already in place.
        World::BeginBatch();
        Object* o = World::CreateObject("Operator");
        o->AddComponent<engine::AudioSource>();
        voice = o->AddComponent<Operator>();
        voice->clip = kLines;
        World::EndBatch();
    }

    // The clips the operator's source is sounding now, in the order they started.
    std::vector<std::string> Speaking() const {
        std::vector<std::string> out;
        // Other sources may sound at the same time, so voices are matched by their source.
        for (const Audio::VoiceInfo& v : Audio::Voices())
            if (v.source.Get() == voice->aud.Get()) out.push_back(v.clip);
        return out;
    }

    Operator* voice = nullptr;
};

TEST_F(OperatorTest, EachReportSpeaksItsOwnLine) {
    struct Case {
        void (Operator::*say)();
        const char* line;
    };
    const Case cases[] = {{&Operator::Hull70Intact, "Hull70"},
                          {&Operator::Hull35Intact, "Hull35"},
                          {&Operator::Sir, "Sir"},
                          {&Operator::Warning, "Warning"}};
    for (const Case& c : cases) {
        // No frame passes between cases, so without this stop the previous 2 s line would still
        // sound and the list would hold two names.
        voice->aud->Stop();
        (voice->*c.say)();
        EXPECT_EQ(Speaking(), (std::vector<std::string>{c.line}));
    }
}

TEST_F(OperatorTest, WaveAnnouncementsAreOnlyTheFourIncomingLines) {
    std::set<std::string> heard;
    // With an even draw among four lines, 200 tries miss a given one with a chance of 0.75^200,
    // practically nil. Comparing whole sets fails both on a line that is missing and on one that
    // does not belong, such as "Sir".
    for (int i = 0; i < 200; ++i) {
        voice->aud->Stop();
        voice->RandomIncoming();
        for (const std::string& line : Speaking())
            heard.insert(line);
    }
    EXPECT_EQ(heard, (std::set<std::string>{"Activities", "Detecting", "Hostiles", "Incoming"}));
}

TEST_F(OperatorTest, TwoLinesInOneFrameOverlapAtTheEffectsVolume) {
    voice->Warning();
    voice->Sir();
    // A second line must not cut off the first: both voices are listed, in the order of the calls.
    EXPECT_EQ(Speaking(), (std::vector<std::string>{"Warning", "Sir"}));
    EXPECT_FLOAT_EQ(voice->aud->volume, game::Option::AudVolumeSfBuffered());
}

TEST_F(OperatorTest, TheOperatorTemplateSpeaksEveryLineFromAFile) {
    Restart();
    game::Operator* fromData = Manager::GetOperator();
    ASSERT_NE(fromData, nullptr);
    ASSERT_EQ(fromData->clip.size(), static_cast<size_t>(Operator::kSlotCount));
    for (const std::string& line : fromData->clip) {
        engine::AudioClip* clip = engine::AudioClip::Get(line);
        EXPECT_FALSE(clip->IsMissing()) << line;
        EXPECT_GT(clip->Length(), 0.3) << line;
    }
    // A second request must give the same operator, not build another.
    EXPECT_EQ(Manager::GetOperator(), fromData);
}

// ---- Small utilities ----

class OperatorUtilityTest : public test::GameCoreFixture {};

// The number counts the siblings named like the object, itself included: Row 1, Row 2 and the new
// Row make 3, while Header is left out.
TEST_F(OperatorUtilityTest, ARowIsNumberedAmongItsLikeNamedSiblingsOnceActive) {
    Object* list = World::CreateObject("List");
    World::CreateObject("Row 1", &list->GetNode());
    World::CreateObject("Row 2", &list->GetNode());
    World::CreateObject("Header", &list->GetNode());
    Object* row = World::CreateObject("Row", &list->GetNode());
    row->AddComponent<game::NameAppendIndex>();
    Frames(1);
    EXPECT_EQ(row->Name(), "Row 3");
    EXPECT_EQ(row->GetComponent<game::NameAppendIndex>(), nullptr) << "it removes itself";

    Object* hidden = World::CreateObject("Row", &list->GetNode(), false);
    hidden->AddComponent<game::NameAppendIndex>();
    Frames(2);
    EXPECT_EQ(hidden->Name(), "Row") << "inactive: nothing yet";
    EXPECT_NE(hidden->GetComponent<game::NameAppendIndex>(), nullptr);
    hidden->SetActive(true);
    Frames(1);
    EXPECT_EQ(hidden->Name(), "Row 4") << "Row 1, Row 2, Row 3 and itself";

    // At the top of the scene the other top-level objects are the siblings.
    World::CreateObject("Top 1");
    Object* top = World::CreateObject("Top");
    top->AddComponent<game::NameAppendIndex>();
    Frames(1);
    EXPECT_EQ(top->Name(), "Top 2");
}

TEST_F(OperatorUtilityTest, ThePadHolderHandsBothSticksToTheManager) {
    Manager* manager = MakeManager(SceneType::Menu);
    World::BeginBatch();
    Object* gui = World::CreateObject("GUI");
    auto* move = World::CreateObject("Move", &gui->GetNode())->AddComponent<game::Pad>();
    auto* look = World::CreateObject("Look", &gui->GetNode())->AddComponent<game::Pad>();
    auto* holder = World::CreateObject("Holder", &gui->GetNode())->AddComponent<game::GUIManager>();
    // Both pads are set before the batch ends. The manager is read straight after it with no frame
    // run, so the handover must happen by the end of EndBatch().
    holder->dpad = move;
    holder->rpad = look;
    World::EndBatch();
    EXPECT_EQ(manager->dpad.Get(), move);
    EXPECT_EQ(manager->rpad.Get(), look);
}

} // namespace
