#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/WorldState.h"

namespace engine {

// ---------------------------------------------------------------- routines

void World::UnlinkFromOwner(RoutineEntry* e) {
    if (!e->owner) return;
    if (e->prevOfOwner) e->prevOfOwner->nextOfOwner = e->nextOfOwner;
    else e->owner->routines = e->nextOfOwner;
    if (e->nextOfOwner) e->nextOfOwner->prevOfOwner = e->prevOfOwner;
    e->prevOfOwner = e->nextOfOwner = nullptr;
    e->owner = nullptr;
}

void World::KillRoutines(Object* owner) {
    State& s = Instance();
    while (RoutineEntry* e = owner->routines) {
        // Unlink first: a routine's frame is destroyed only once it is not running.
        owner->routines = e->nextOfOwner;
        if (e->nextOfOwner) e->nextOfOwner->prevOfOwner = nullptr;
        e->prevOfOwner = e->nextOfOwner = nullptr;
        e->owner = nullptr;
        e->killed = true;
        if (!e->running && e->root) {
            e->root.destroy();
            e->root = e->current = {};
            e->dead = true;
        }
        s.routinesNeedCompaction = true;
    }
}

namespace {
void Resume(RoutineEntry* e) {
    e->running = true;
    e->kind = RoutineEntry::Kind::None;
    e->predicate = nullptr;
    e->current.resume();
    e->running = false;
}
} // namespace

RoutineHandle World::StartRoutine(Object* owner, Routine routine) {
    State& s = Instance();
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner || owner->destroyed || !owner->ActiveInHierarchy()) {
        h.destroy();
        return {};
    }
    RoutineEntry* e;
    if (!s.freeEntries.empty()) {
        e = s.entries[s.freeEntries.back()].get();
        s.freeEntries.pop_back();
    } else {
        s.entries.push_back(std::make_unique<RoutineEntry>());
        e = s.entries.back().get();
        e->index = static_cast<uint32_t>(s.entries.size() - 1);
    }
    uint32_t gen = e->generation;
    uint32_t index = e->index;
    *e = RoutineEntry{};
    e->index = index;
    e->generation = gen;
    e->root = e->current = h;
    h.promise().entry = e;
    e->owner = owner;
    e->nextOfOwner = owner->routines;
    if (owner->routines) owner->routines->prevOfOwner = e;
    owner->routines = e;
    s.routines.push_back(e);
    e->slot = static_cast<uint32_t>(s.routines.size() - 1);
    // Sized from the list, which a reset of the world may have emptied.
    RoutineEntry::wakeTimes.resize(s.routines.size());
    RoutineEntry::SizeRuns(s.routines.size());
    RoutineEntry::SetWake(e->slot, RoutineEntry::kWakeAny);
    RoutineHandle handle{e->index, e->generation};
    Resume(e);
    if (e->done || e->killed) {
        UnlinkFromOwner(e);
        if (e->root) {
            e->root.destroy();
            e->root = e->current = {};
        }
        e->dead = true;
        s.routinesNeedCompaction = true;
    }
    return handle;
}

void World::StopRoutine(RoutineHandle handle) {
    State& s = Instance();
    if (!handle || handle.index >= s.entries.size()) return;
    RoutineEntry* e = s.entries[handle.index].get();
    if (e->generation != handle.generation || e->dead || e->killed) return;
    UnlinkFromOwner(e);
    e->killed = true;
    if (!e->running && e->root) {
        e->root.destroy();
        e->root = e->current = {};
        e->dead = true;
    }
    s.routinesNeedCompaction = true;
}

size_t World::LiveRoutineCount() {
    size_t n = 0;
    for (RoutineEntry* e : Instance().routines)
        if (!e->dead && !e->killed && !e->done) ++n;
    return n;
}

size_t World::LiveRoutineCount(const Object* owner) {
    size_t n = 0;
    if (!owner) return 0;
    for (const RoutineEntry* e = owner->routines; e; e = e->nextOfOwner)
        if (!e->dead && !e->killed && !e->done) ++n;
    return n;
}

void World::RunRoutinePhase(bool endOfFrame) {
    State& s = Instance();
    RoutineEntry::currentPhase = endOfFrame ? RoutineEntry::Phase::EndOfFrame : RoutineEntry::Phase::Routines;
    const uint64_t frame = Clock::FrameCount();
    const double now = Clock::Time();
    const double real = Clock::RealTimeSinceStartup();
    constexpr double kTolerance = RoutineEntry::kDueTolerance;
    // An end-of-frame pass over no such waits would find nothing due.
    const bool isWalked = !endOfFrame || RoutineEntry::mayWaitForEndOfFrame;
    if (endOfFrame) RoutineEntry::mayWaitForEndOfFrame = false;
    const size_t n = isWalked ? s.routines.size() : 0;
    const auto visit = [&](size_t i) {
        RoutineEntry* e = s.routines[i];
        if (e->dead || e->killed || e->done || e->running) return;
        bool due = false;
        using K = RoutineEntry::Kind;
        if (endOfFrame) {
            due = e->kind == K::EndOfFrame &&
                  (e->frame < frame || e->waitPhase != RoutineEntry::Phase::EndOfFrame);
            // A wait left for a later pass keeps that pass walking.
            if (!due && e->kind == K::EndOfFrame) RoutineEntry::mayWaitForEndOfFrame = true;
        } else if (e->frame < frame) {
            switch (e->kind) {
            case K::GameTime: due = now >= e->target - kTolerance; break;
            case K::RealTime: due = real >= e->target - kTolerance; break;
            case K::Frame: due = true; break;
            case K::Predicate: due = !e->predicate || (*e->predicate)(); break;
            default: break;
            }
        }
        if (!due || e->killed) return;
        Resume(e);
        if (e->done || e->killed) {
            UnlinkFromOwner(e);
            if (e->root) {
                e->root.destroy();
                e->root = e->current = {};
            }
            e->dead = true;
            s.routinesNeedCompaction = true;
        }
    };
    if (endOfFrame) {
        for (size_t i = 0; i < n; ++i) visit(i);
    } else {
        // Game-time waits before their time: nothing in `visit` would find them due, a run of them
        // least of all. Read afresh after every resume, which may start routines and so move the lists.
        constexpr size_t kRun = RoutineEntry::kWakeRun;
        for (size_t begin = 0; begin < n; begin += kRun) {
            const size_t run = begin / kRun;
            if (now < RoutineEntry::runWakes[run]) continue;
            const size_t end = std::min(begin + kRun, n);
            for (size_t i = begin; i < end; ++i)
                if (!(now < RoutineEntry::wakeTimes[i])) visit(i);
            RoutineEntry::SettleRun(run);
        }
    }
    RoutineEntry::currentPhase = RoutineEntry::Phase::Other;
    if (s.routinesNeedCompaction) {
        s.routinesNeedCompaction = false;
        // A killed routine that is not running has its frame destroyed here; true for one that goes.
        const auto goes = [](RoutineEntry* e) {
            if (e->killed && !e->running && e->root) {
                e->root.destroy();
                e->root = e->current = {};
                e->dead = true;
            }
            return e->dead;
        };
        // The routines before the first that goes keep their places (each one's slot is its place), and
        // so do their runs. Short-lived routines are the late-started ones, at the end of the list.
        const size_t n = s.routines.size();
        size_t kept = 0;
        while (kept < n && !goes(s.routines[kept])) ++kept;
        size_t out = kept;
        std::vector<double>& wakes = RoutineEntry::wakeTimes;
        for (size_t i = kept; i < n; ++i) {
            RoutineEntry* e = s.routines[i];
            // The first one was asked already; asking again finds it dead and destroys nothing.
            if (goes(e)) {
                if (++e->generation == 0) e->generation = 1;
                s.freeEntries.push_back(e->index);
            } else {
                wakes[out] = wakes[e->slot];
                e->slot = static_cast<uint32_t>(out);
                s.routines[out++] = e;
            }
        }
        s.routines.resize(out);
        wakes.resize(out);
        // The routines from the first that went on moved between runs; a run before it holds what it held,
        // and its time, at or before all of theirs, still stands.
        RoutineEntry::SizeRuns(out);
        for (size_t run = kept / RoutineEntry::kWakeRun; run < RoutineEntry::runWakes.size(); ++run)
            RoutineEntry::SettleRun(run);
    }
}

} // namespace engine
