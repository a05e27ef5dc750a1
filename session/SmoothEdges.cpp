/*
 * Switches multisampling between off and 4 samples and shows the result on a label. Where there is
 * a renderer, its sample count decides what counts as on; without one the stored setting does.
 * Toggle reads that state, applies the opposite, stores it and redraws the label.
 */
#include "session/SmoothEdges.h"

#include "platform/log/Log.h"
#include "platform/render/RenderSystem.h"

#include <string>

namespace {

platform::Renderer* CurrentRenderer() {
    platform::RenderSystem* system = platform::RenderSystem::Current();
    return system != nullptr ? &system->GetRenderer() : nullptr;
}

// What the renderer draws; headless tests without one read the stored choice.
bool IsOn(const platform::Renderer* renderer) {
    // Any count above 0 is on, so from 2 or 8 samples the next toggle goes to 0, not to 4.
    return renderer != nullptr ? renderer->Samples() > 0
                               : SmoothEdges::Stored(platform::Settings::Current()).value_or(0) > 0;
}

} // namespace

void SmoothEdges::Describe(platform::TypeBuilder<SmoothEdges>& t) {
    t.Field("label", &SmoothEdges::label);
    t.Op("Toggle", &SmoothEdges::Toggle);
}

std::optional<int> SmoothEdges::Stored(const platform::Settings& settings) {
    if (!settings.HasKey(kKey)) {
        return std::nullopt;
    }
    const int32_t samples = settings.GetInt(kKey);
    if (!platform::IsSampleCount(samples)) {
        platform::Log::Warning(std::string("settings: \"") + kKey + "\" holds " +
                               std::to_string(samples) +
                               ", not 0, 2, 4 or 8; the device's choice of smooth edges is used");
        return std::nullopt;
    }
    // A stored 0 is returned as a real choice of off, distinct from nullopt.
    return samples;
}

void SmoothEdges::OnEnable() {
    ShowState();
}

void SmoothEdges::Toggle() {
    platform::Renderer* renderer = CurrentRenderer();
    const int samples = IsOn(renderer) ? 0 : kOnSamples;
    if (renderer != nullptr) {
        renderer->SetSamples(samples);
    }
    platform::Settings::Current().SetInt(kKey, samples);
    ShowState();
}

void SmoothEdges::ShowState() {
    if (!label) {
        return;
    }
    // Asks the renderer again, so the label follows the count it reports after SetSamples.
    label->SetText(IsOn(CurrentRenderer()) ? "ON" : "OFF");
}
