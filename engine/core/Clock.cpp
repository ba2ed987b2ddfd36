/*
 * Moves game time and real time forward by one frame per call. Fixed mode recomputes both as an
 * anchor plus a step count times the step; real mode adds up measured deltas.
 */
#include "engine/core/Clock.h"

#include <algorithm>

namespace engine {

void Clock::Anchor() {
    anchorTime = time;
    stepsSinceAnchor = 0;
}

void Clock::SetTimeScale(float scale) {
    if (scale == timeScale) return;
    // Folds in the steps taken at the old scale; otherwise 60 steps of 1/60 s would shrink from 1
    // s to 0.5 s at scale 0.5.
    Anchor();
    timeScale = scale;
}

void Clock::UseFixedDelta(double delta) {
    fixed = true;
    fixedDelta = delta;
    Anchor();
    realAnchor = realTime;
    realSteps = 0;
}

void Clock::UseRealTime() { fixed = false; }

void Clock::Advance(double realDelta) {
    ++frameCount;
    if (fixed) {
        // Caps game time only: a fixed delta of 0.25 gives a step of 0.1, while realTime gains
        // 0.25.
        double step = std::min(fixedDelta, static_cast<double>(kMaxDelta));
        unscaledDeltaTime = static_cast<float>(step);
        ++realSteps;
        realTime = realAnchor + static_cast<double>(realSteps) * fixedDelta;
        ++stepsSinceAnchor;
        double scaledStep = step * static_cast<double>(timeScale);
        time = anchorTime + static_cast<double>(stepsSinceAnchor) * scaledStep;
        deltaTime = static_cast<float>(scaledStep);
        return;
    }
    if (realDelta < 0) realDelta = 0;
    realTime += realDelta;
    unscaledDeltaTime = static_cast<float>(std::min(realDelta, static_cast<double>(kMaxDelta)));
    deltaTime = unscaledDeltaTime * timeScale;
    time += static_cast<double>(deltaTime);
    Anchor();
}

void Clock::SetTime(double t) {
    time = t;
    Anchor();
}

void Clock::Reset() {
    time = 0.0;
    deltaTime = 0.f;
    unscaledDeltaTime = 0.f;
    realTime = 0.0;
    timeScale = 1.f;
    frameCount = 0;
    // Ends real mode too.
    fixed = true;
    fixedDelta = 1.0 / 60.0;
    anchorTime = 0.0;
    stepsSinceAnchor = 0;
    realAnchor = 0.0;
    realSteps = 0;
}

} // namespace engine
