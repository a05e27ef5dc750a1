#pragma once
// Engages the ship's autopilot for as long as it lives (every Autopilot component of the
// process flies its ship), and puts the switch back as it was.

#include "ship/Autopilot.h"

namespace testing_support {

class AutopilotScope {
public:
    AutopilotScope() : was_(Autopilot::engaged) { Autopilot::engaged = true; }
    ~AutopilotScope() { Autopilot::engaged = was_; }
    AutopilotScope(const AutopilotScope&) = delete;
    AutopilotScope& operator=(const AutopilotScope&) = delete;

private:
    bool was_;
};

} // namespace testing_support
