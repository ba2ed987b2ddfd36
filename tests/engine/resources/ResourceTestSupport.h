/*
 * Supplies what the resource tests share: small components that data can create, a journal of
 * their hook calls, and a fixture with a data folder of its own. A test writes JSON through the
 * fixture, loads or builds it through the engine, then compares the journal, the component fields
 * or the captured log with what it expects. The journal is one list for the whole process, so the
 * fixture empties it before a test starts.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/resources/FieldReader.h"
#include "engine/resources/HandlerBinding.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TemplateRef.h"
#include "tests/support/WorldFixture.h"

namespace restest {

// Hook calls in the order they happened, as "<label>.<hook>".
struct Journal {
    // A static inside an inline function is one object across the program, so components and tests
    // compiled in different source files append to and read the same list.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
};

// Notes its creation, activation and destruction; the label defaults to the object's name.
class ResProbe : public engine::Component {
public:
    std::string label;
    // The name is looked up when the hook runs, so a probe without a label is noted under the name
    // its object has at that moment.
    void Note(const char* hook) {
        Journal::Lines().push_back((label.empty() ? GetObject().Name() : label) + "." + hook);
    }
    void OnCreate() override { Note("create"); }
    void OnActivate() override { Note("activate"); }
    void OnDestroy() override { Note("destroy"); }
};

class ResTurret : public engine::Component {
public:
    int calibre = 0;
};

enum class ResMode { Idle = 0, Patrol = 1, Attack = 2 };

// A record inside a component's field.
struct ResWave {
    int count = 1;
    float delay = 0.f;
    engine::Ref<ResTurret> guard;
};
// A wave is no component and has no registration; this function names its keys instead. A key left
// out keeps the member's default: { "count": 2 } leaves delay at 0 and guard empty.
inline void ReadFields(ResWave& w, engine::FieldReader& f) {
    f("count", w.count)("delay", w.delay)("guard", w.guard);
}

// One field of every kind a reader can read, with defaults that data must be able to keep.
class ResTank : public engine::Component {
public:
    bool flag = false;
    // A default other than zero shows whether a missing key left the field alone; a reader that
    // cleared it would give 0 instead of 7.
    int count = 7;
    uint8_t small = 0;
    float speed = 1.5f;
    double range = 0.0;
    std::string callSign = "none";
    ResMode mode = ResMode::Idle;
    ResMode rawMode = ResMode::Idle;
    glm::vec2 size{0.f};
    glm::vec3 offset{0.f};
    glm::vec4 plane{0.f};
    glm::vec4 tint{1.f};
    // This glm constructor takes w first, so the value is the identity rotation.
    glm::quat turn{1.f, 0.f, 0.f, 0.f};
    std::vector<float> speeds;
    std::vector<std::string> names;
    std::vector<glm::vec3> points;
    std::vector<glm::vec4> palette;
    std::vector<ResMode> modes;
    // std::vector<bool> packs its elements and hands out proxies, so a bool& cannot bind to one as
    // it can in an ordinary vector.
    std::vector<bool> flags;
    engine::Ref<engine::Object> body;
    engine::Ref<engine::Node> muzzle;
    engine::Ref<ResTurret> turret;
    engine::Ref<engine::Component> anyOnBody;
    engine::Ref<ResTank> self;
    std::vector<engine::Ref<ResTurret>> turrets;
    std::vector<ResWave> waves;
    engine::TemplateRef shell;
    engine::HandlerBinding onFire;
    engine::HandlerBinding onReload;

    // What the creation hook saw of its references.
    ResTurret* turretAtCreate = nullptr;
    engine::Object* bodyAtCreate = nullptr;
    // Copies the targets while the hook runs. Looking at the references after the build could not
    // tell whether they were already resolved at creation.
    void OnCreate() override {
        turretAtCreate = turret.Get();
        bodyAtCreate = body.Get();
    }
};

// Instantiates `spawn` from its creation hook and notes around it.
class ResSpawner : public engine::Component {
public:
    engine::TemplateRef spawn;
    engine::Object* spawned = nullptr;
    // The two lines bracket the nested instantiation, so hooks it runs at once land between them
    // in the journal, and hooks that are put off land after the second.
    void OnCreate() override {
        Journal::Lines().push_back("spawner.create.begin");
        spawned = engine::Resources::Instantiate(spawn);
        Journal::Lines().push_back("spawner.create.end");
    }
    void OnActivate() override { Journal::Lines().push_back("spawner.activate"); }
};

// Hears the after-load notification.
class ResListener : public engine::Component {
public:
    void OnCreate() override {
        engine::World::SubscribeAfterLoad(this, [] { Journal::Lines().push_back("afterload"); });
    }
};

// A temporary data root of small files written by the test.
class ResourceFixture : public test::WorldFixture {
protected:
    // The base set-up comes first because the data root is placed under tempDir. The folder is
    // made before the engine is pointed at it.
    void SetUp() override {
        WorldFixture::SetUp();
        Journal::Lines().clear();
        dataRoot = tempDir / "data";
        std::filesystem::create_directories(dataRoot);
        engine::Resources::SetDataRoot(dataRoot);
    }

    void Write(const std::filesystem::path& relative, const std::string& text) {
        const std::filesystem::path file = dataRoot / relative;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the test loads it. Binary mode keeps line ends as written.
        std::ofstream(file, std::ios::binary) << text;
    }
    // The path may hold folders: "Units/Bad" becomes templates/Units/Bad.json, and Write creates
    // the folders on the way.
    void WriteTemplate(const std::string& path, const std::string& json) {
        Write("templates/" + path + ".json", json);
    }
    void WriteScene(const std::string& name, const std::string& json) {
        Write("scenes/" + name + ".json", json);
    }

    static std::vector<std::string> EngineLines() {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, so a line that merely
        // contains "engine: " further on is left out.
        for (const std::string& line : engine::Log::Captured(true))
            if (line.rfind("engine: ", 0) == 0) out.push_back(line);
        return out;
    }
    static std::vector<std::string>& J() { return Journal::Lines(); }

    std::filesystem::path dataRoot;
};

} // namespace restest
