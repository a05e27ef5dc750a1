#pragma once
// The ad placement hook of the scene. Its only effect is the quit-time record below, which
// nothing reads.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class qAddsReader : public platform::Component {
public:
    static constexpr const char* kInternetKey = "Interneton";

    void OnApplicationQuit() override;

    static void Describe(platform::TypeBuilder<qAddsReader>& t);
};
