#include "platform/time/Time.h"

#include <algorithm>

namespace platform {
namespace {
Clock* gCurrent = nullptr;
// Accumulated float frame times drift a little; a step due within this margin still counts,
// so 50 frames of 0.02 s give 50 steps and 60 frames of 1/60 s give 50 steps.
constexpr double kStepSlack = 1e-6;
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
    static Clock fallback{Detached{}};
    return gCurrent != nullptr ? gCurrent : &fallback;
}

int Clock::BeginFrame(float realSeconds) {
    const float capped = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
    unscaledDeltaTime_ = capped;
    deltaTime_ = capped * timeScale_;
    realTime_ += capped;
    gameTime_ += deltaTime_;
    ++frameCount_;
    accumulator_ += deltaTime_;
    int steps = 0;
    while (accumulator_ + kStepSlack >= kFixedStep) {
        accumulator_ -= kFixedStep;
        ++steps;
    }
    if (accumulator_ < 0.0) {
        accumulator_ = 0.0;
    }
    return steps;
}

float Clock::FixedStepFraction() const {
    const double fraction = accumulator_ / kFixedStep;
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0 - 1e-6));
}

} // namespace platform
