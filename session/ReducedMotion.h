#pragma once
// The Settings panel's "Reduced motion" switch, kept in the stored int "reducedMotion" (1 on,
// 0 off; a missing key is off). While it is on, the game draws no speed streaks, keeps the
// field of view still, and neither shakes the camera nor flashes the screen at a crash.

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Text.h"

class ReducedMotion : public platform::Component {
public:
    static constexpr const char* kKey = "reducedMotion";

    platform::Ref<platform::Text> label;

    // The switch as the game uses it now; read from the store when the component starts.
    static bool on;

    static void Describe(platform::TypeBuilder<ReducedMotion>& t);
    void Start() override;
    // On when off, off when on; stored at once.
    void Toggle();

    // The stored choice: false when the key is missing, and (said in the log) when it holds
    // something other than 0 or 1.
    static bool Stored(const platform::Settings& settings);

private:
    void ShowState();
};
