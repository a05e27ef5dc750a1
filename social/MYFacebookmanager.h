#pragma once
// Screen capture: pop saves the whole screen, as drawn this frame, as a PNG under the name
// "image" in the data folder, replacing the last capture. LogIn and Share do nothing.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

class MYFacebookmanager : public platform::Component {
public:
    static constexpr const char* kCaptureFile = "image";

    static void Describe(platform::TypeBuilder<MYFacebookmanager>& t);

    void pop();
    void LogIn() {}
    void Share() {}

private:
    platform::Routine ShareImageShot();
};
