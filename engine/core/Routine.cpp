/*
 * Passes control between nested routines and records what a suspended one waits for. A started
 * routine and the routines it awaits share one RoutineEntry, whose current handle names the
 * innermost. Awaiting a child moves that handle down, and finishing moves it back up or marks the
 * entry done at the root. The waits store their kind, target and frame there.
 */
#include "engine/core/Routine.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"

namespace engine {

// Coroutine frames are recycled by size class: routines are started all the time (every spawn, every
// shot), and the steady state must not touch the heap.
void* Routine::promise_type::operator new(std::size_t size) { return FrameBlocks().Take(size); }

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept { FrameBlocks().Give(p, size); }

void Routine::promise_type::unhandled_exception() {
    Log::Write("engine: a routine threw an exception");
    // Rethrowing passes the exception to whoever resumed the coroutine; the final awaiter does not
    // run, so no parent is continued.
    throw;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.entry) p.entry->current = p.continuation;
        // Returning the handle resumes the parent without nesting another call on the stack.
        return p.continuation;
    }
    if (p.entry) p.entry->done = true;
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = other.handle;
        other.handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = handle.promise();
    // The entry must be handed down before the child runs, since SetWait records nothing for a
    // coroutine without one.
    child.entry = parent.promise().entry;
    child.continuation = parent;
    if (child.entry) child.entry->current = handle;
    return handle;
}

namespace {
void SetWait(Routine::Handle h, RoutineEntry::Kind kind, double target) {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;
    e->kind = kind;
    e->target = target;
    e->frame = Clock::FrameCount();
    e->waitPhase = RoutineEntry::currentPhase;
    // A game-time wait wakes slightly early: target 2.0 is stored as 1.999999. Other kinds store
    // minus infinity, so the wake time never rules them out.
    RoutineEntry::SetWake(e->slot, kind == RoutineEntry::Kind::GameTime ? target - RoutineEntry::kDueTolerance
                                                                         : RoutineEntry::kWakeAny);
    if (kind == RoutineEntry::Kind::EndOfFrame) RoutineEntry::mayWaitForEndOfFrame = true;
}
} // namespace

void Seconds::await_suspend(Routine::Handle h) const noexcept {
    SetWait(h, RoutineEntry::Kind::GameTime, Clock::Time() + static_cast<double>(seconds));
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept {
    SetWait(h, RoutineEntry::Kind::RealTime, Clock::RealTimeSinceStartup() + static_cast<double>(seconds));
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept { SetWait(h, RoutineEntry::Kind::Frame, 0.0); }

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    SetWait(h, RoutineEntry::Kind::EndOfFrame, 0.0);
}

void Until::await_suspend(Routine::Handle h) noexcept {
    SetWait(h, RoutineEntry::Kind::Predicate, 0.0);
    // The awaiter lives in the suspended coroutine's frame, so this pointer holds only until the
    // coroutine resumes or is destroyed.
    if (RoutineEntry* e = h.promise().entry) e->predicate = &predicate;
}

} // namespace engine
