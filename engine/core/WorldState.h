#pragma once

// The world's state, shared by its sources: World.cpp (set-up and reset), WorldObjects.cpp (objects,
// search, transforms), WorldRoutines.cpp, WorldFrame.cpp (the frame step) and WorldScenes.cpp (scene
// switches). Internal to the world.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/World.h"

namespace engine {

// The components whose hook of one kind can run now (not destroyed, enabled, on an active object),
// in the order they were hooked in (their serials rise along the list). Pooled and switched-off
// components leave the list and come back at their place, so a pass walks only what can run.
// While a pass walks the list, `next` is the place it visits next and `passed` the serial of the
// last one it visited: a change behind the pass moves `next` with it.
struct HookList {
    std::vector<Component*> items;
    size_t next = 0;
    uint64_t passed = 0;
};

struct World::State {
    struct Subscriber {
        Handle component;
        std::function<void()> callback;
    };

    struct PendingSwitch {
        bool active = false;
        bool background = false;
        std::string name;
        double requestReal = 0.0;
        float minDisplay = 0.f;
        uint64_t requestFrame = 0;
    };

    std::vector<Object*> objects; // creation order, destroyed ones until the end of the frame
    HookList updates, lates, guis;
    std::vector<Component*> startPending, startRound, startKeep;
    std::vector<Object*> freeObjects;
    std::vector<std::unique_ptr<Component>> freeComponents;
    std::vector<std::vector<Object*>> batches;
    // Emptied batch lists, kept with their memory for the next batch.
    std::vector<std::vector<Object*>> spareBatches;
    std::vector<Object*> transformQueue;
    std::vector<Object*> scratch;

    std::vector<std::unique_ptr<RoutineEntry>> entries;
    std::vector<uint32_t> freeEntries;
    std::vector<RoutineEntry*> routines; // start order
    bool routinesNeedCompaction = false;

    std::vector<PhaseCallback> phases[static_cast<int>(Phase::Count)];
    std::function<void(Component&)> beforeGui;

    std::string sceneName;
    SceneBuilder builder;
    SceneBuilder preloader;
    PendingSwitch pending;
    bool hold = false;
    std::vector<Subscriber> afterLoad;
    bool quit = false;
    bool componentsDestroyed = false;

    uint64_t objectSerial = 0;
    uint32_t componentSerial = 0;
    uint32_t activationCounter = 0;
};

} // namespace engine
