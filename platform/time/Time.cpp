/*
 * Turns real frame durations into capped, scaled game time and a number of fixed steps. BeginFrame
 * advances both times and feeds the accumulator, whose remainder carries over to later frames and
 * gives FixedStepFraction.
 */
#include "platform/time/Time.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace platform {
namespace {
Clock* gCurrent = nullptr;
// Accumulated float frame times drift a little; a step due within this margin still counts,
// so 50 frames of 0.02 s give 50 steps and 60 frames of 1/60 s give 50 steps.
constexpr double kStepSlack = 1e-6;

std::string ScaleText(float scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(scale));
    return text;
}
} // namespace

Clock::Clock() : previous_(gCurrent) {
    gCurrent = this;
}

Clock::~Clock() {
    if (!detached_ && gCurrent == this) {
        gCurrent = previous_;
    }
}

Clock* Clock::Current() {
    // Built detached so that it never registers itself in gCurrent.
    static Clock fallback{Detached{}};
    return gCurrent != nullptr ? gCurrent : &fallback;
}

int Clock::BeginFrame(float realSeconds) {
    const float capped = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
    unscaledDeltaTime_ = capped;
    // A 0.1 s frame at scale 100 would be 10 s; the second cap makes it 1/3 s. While held, only
    // real time advances.
    deltaTime_ = holds_ > 0 ? 0.0f : std::min(capped * timeScale_, kMaxFrameTime);
    realTime_ += capped;
    gameTime_ += deltaTime_;
    ++frameCount_;
    accumulator_ += deltaTime_;
    int steps = 0;
    while (accumulator_ + kStepSlack >= kFixedStep) {
        accumulator_ -= kFixedStep;
        ++steps;
    }
    // A step granted within the slack leaves a tiny negative remainder, dropped here.
    if (accumulator_ < 0.0) {
        accumulator_ = 0.0;
    }
    return steps;
}

void Clock::SetTimeScale(float scale) {
    // NaN passes both range comparisons, hence the finite test.
    if (!std::isfinite(scale) || scale < 0.0f || scale > kMaxTimeScale) {
        Log::Warning("time: time scale " + ScaleText(scale) +
                     " refused (a number from 0 to 100 is needed); keeping " +
                     ScaleText(timeScale_));
        return;
    }
    timeScale_ = scale;
}

float Clock::FixedStepFraction() const {
    // With 0.005 s left over, this gives 0.25.
    const double fraction = accumulator_ / kFixedStep;
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0 - 1e-6));
}

} // namespace platform
