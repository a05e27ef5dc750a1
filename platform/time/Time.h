#pragma once
// Game time. Frame time is the real frame time capped at 1/3 s, times the global time scale,
// and capped again at 1/3 s of scaled time (the common engine's maximum allowed timestep), so
// one frame runs at most 17 fixed steps whatever the scale. Fixed steps are 0.02 s of scaled time,
// counted out of an accumulator, so at time scale 0 there are none. Inside FixedUpdate the frame
// time reads as the fixed step.

#include <cstdint>

namespace platform {

class Clock {
public:
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    static constexpr float kFixedStep = 0.02f;
    static constexpr float kMaxTimeScale = 100.0f;

    Clock();
    ~Clock();
    // A clock that does not become the current one (the stand-in used before any world).
    struct Detached {};
    explicit Clock(Detached) : previous_(nullptr), detached_(true) {}
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The clock of the running world (the most recently made one that is still alive).
    static Clock* Current();

    // Starts a frame that took `realSeconds` of real time; returns how many fixed steps
    // are due in it.
    int BeginFrame(float realSeconds);
    void BeginFixedStep() { inFixedStep_ = true; }
    void EndFixedStep() { inFixedStep_ = false; }

    float TimeScale() const { return timeScale_; }
    // A scale that is not a finite number from 0 to kMaxTimeScale is refused with a warning
    // and the old scale kept.
    void SetTimeScale(float scale);
    // Holds game time while the application is away (a screen whose countdown must not run
    // behind the player's back): from the next frame on, frames count no scaled time, no fixed
    // steps and no waits, as at time scale 0, while the time scale itself is left alone, so
    // whatever set it (pause, video, poster) finds it as it was. Holds nest; each Hold needs
    // one Release.
    void Hold() { ++holds_; }
    void Release() { holds_ = holds_ > 0 ? holds_ - 1 : 0; }
    bool Held() const { return holds_ > 0; }
    float DeltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Scaled seconds since the world started; what waits and delayed calls count.
    double GameTime() const { return gameTime_; }
    double RealTime() const { return realTime_; }
    int64_t FrameCount() const { return frameCount_; }
    bool InFixedStep() const { return inFixedStep_; }
    // How far the game time has gone past the last fixed step, as a fraction of a step in
    // [0, 1): what interpolated bodies blend their last two physics poses by.
    float FixedStepFraction() const;

private:
    Clock* previous_;
    float timeScale_ = 1.0f;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double gameTime_ = 0.0;
    double realTime_ = 0.0;
    double accumulator_ = 0.0;
    int64_t frameCount_ = 0;
    int holds_ = 0;
    bool inFixedStep_ = false;
    bool detached_ = false;
};

// The game's view of the current clock, in the common engine's terms.
struct Time {
    static float deltaTime() { return Clock::Current()->DeltaTime(); }
    static float fixedDeltaTime() { return Clock::kFixedStep; }
    static float unscaledDeltaTime() { return Clock::Current()->UnscaledDeltaTime(); }
    static float timeScale() { return Clock::Current()->TimeScale(); }
    static void setTimeScale(float scale) { Clock::Current()->SetTimeScale(scale); }
    static double time() { return Clock::Current()->GameTime(); }
    static int64_t frameCount() { return Clock::Current()->FrameCount(); }
};

} // namespace platform
