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
    std::vector<Component*> updates, lates, guis;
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
    uint64_t componentSerial = 0;
    uint64_t activationCounter = 0;
};

} // namespace engine
