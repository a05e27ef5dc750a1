#pragma once
// The Settings panel's "Smooth edges" switch: multisampled edges on or off, kept in the
// stored int "msaa" (samples per pixel, 0 for off). Without the key the device chooses: none
// on a software rasteriser, 4 samples on hardware; --msaa on the command line overrides both
// for a launch. The label shows "ON" or "OFF" for what the renderer really draws.

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Text.h"

#include <optional>

class SmoothEdges : public platform::Component {
public:
    static constexpr const char* kKey = "msaa";
    // What the switch turns on.
    static constexpr int kOnSamples = 4;

    platform::Ref<platform::Text> label;

    static void Describe(platform::TypeBuilder<SmoothEdges>& t);
    // Shows the state each time the panel opens.
    void OnEnable() override;
    // Off when on, on (4 samples) when off; stored at once.
    void Toggle();

    // The stored choice, or nothing when the key is missing or holds something other than
    // 0, 2, 4 or 8 (said in the log; the device's choice then stands).
    static std::optional<int> Stored(const platform::Settings& settings);

private:
    void ShowState();
};
