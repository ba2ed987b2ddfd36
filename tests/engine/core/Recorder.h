/*
 * Gives tests a component that writes each lifecycle hook it receives, in call order, to one list
 * shared by all recorders; tests clear and compare that list themselves.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace test {

// A component that writes every hook it receives into a shared journal as "<object>.<hook>".
struct HookJournal {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
};

class Recorder : public engine::Component {
public:
    std::string label;
    void Note(const char* hook) {
        // The prefix is chosen at each call, so a label set later leaves earlier lines unchanged.
        HookJournal::Lines().push_back((label.empty() ? GetObject().Name() : label) + "." + hook);
    }
    void OnCreate() override { Note("create"); }
    void OnActivate() override { Note("activate"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDeactivate() override { Note("deactivate"); }
    void OnDestroy() override { Note("destroy"); }
};

} // namespace test
