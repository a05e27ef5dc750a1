#pragma once
// Keeps the main camera's fog and clear colour in the dark colour of the tunnel theme being
// laid, so the far end melts into its own walls: a bluish black in the neon grid, a brown
// black in the reactor ring, a deep navy in the hall. When the theme changes, the colour
// eases over `secondsToBlend` of game time, while the new pieces come up out of the fog.

#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/Object.h"
#include "platform/scene/TypeRegistry.h"

class MYSpawnManager;

class TunnelFog : public platform::Component {
public:
    // The tunnel controller whose `currTheme` is followed.
    platform::Ref<MYSpawnManager> controller;
    platform::Color theme0{0.043f, 0.059f, 0.102f, 1.0f}; // #0B0F1A
    platform::Color theme1{0.078f, 0.039f, 0.020f, 1.0f}; // #140A05
    platform::Color theme2{0.039f, 0.078f, 0.125f, 1.0f}; // #0A1420
    float secondsToBlend = 1.5f;

    static void Describe(platform::TypeBuilder<TunnelFog>& t);
    // Starts in the colour of the current theme, without a blend.
    void Start() override;
    void Update() override;

    // The colour of a theme; an unknown one gives theme 0's.
    const platform::Color& ThemeColor(int32_t theme) const;

private:
    void Apply(const platform::Color& color);

    platform::Camera* camera_ = nullptr;
    platform::Color from_;
    platform::Color to_;
    float progress_ = 1.0f; // of the blend from from_ to to_, 0..1
};
