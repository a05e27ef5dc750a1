#pragma once
// The best distance marked in the tunnel, on the object "BestMarks": in Survival, Pro and
// Mine, when the mode has a stored best, the ring "BestRing" (a thin glowing ring across the
// tunnel with "BEST" on it) stands at the z where the score reached that best: 10 units a
// point in Survival and Mine, 5 in Pro. Flying through it plays a short chime and flashes the
// in-run best label; under Reduced motion the ring stays but neither chime nor flash comes.
// A daily run, or a mode without a best, shows no ring.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace platform {
class AudioSource;
class Text;
} // namespace platform

class MYBestRing : public platform::Component {
public:
    static platform::Ref<MYBestRing> Instance;

    platform::Ref<platform::GameObject> ring;
    platform::Ref<platform::Text> bestLabel;
    platform::Ref<platform::AudioSource> chime;
    // How long the label flashes, and its colour meanwhile.
    float flashSeconds = 1.2f;
    glm::vec3 flashColor{0.239f, 1.0f, 0.561f};

    static void Describe(platform::TypeBuilder<MYBestRing>& t);

    void Awake() override;
    // Watches the ship pass the ring, and runs the label's flash.
    void Update() override;

    // A run starts in `mode` with the mode's stored `best` (0: none).
    void RunStart(int32_t mode, int32_t best);
    // The ring's z for a best in a mode; false for a mode that shows no ring.
    static bool RingZ(int32_t mode, int32_t best, float& z);

    bool Passed() const { return passed_; }
    bool Flashing() const { return flashing_; }

private:
    void EndFlash();

    bool armed_ = false;
    bool passed_ = false;
    float ringZ_ = 0.0f;
    float flashLeft_ = 0.0f;
    bool flashing_ = false;
    glm::vec3 labelColor_{1.0f};
};
