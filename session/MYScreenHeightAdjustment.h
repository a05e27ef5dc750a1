#pragma once
// Classifies the device by the physical height of its screen: the joystick's reach is
// divided by this size class, so a thumb moves the same distance on a phone and a tablet.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class MYScreenHeightAdjustment : public platform::Component {
public:
    // 1 an ordinary phone, 2 a screen 5 inches high or more, 3 an iPad.
    static int32_t deviceSize;

    static void Describe(platform::TypeBuilder<MYScreenHeightAdjustment>& t);
    static int32_t Classify(int heightPixels, float dpi, const std::string& deviceModel);

    void Start() override;
};
