// The continue offer opens at the crash (its timing is the run's), but its card must leave the
// crash in view while it fades in: the ship and the point it hit stay clear of the card at
// the common landscape shapes.

#include "GameSceneFixture.h"

#include "platform/render/Camera.h"

namespace {

class ContinueCardTest : public GameSceneFixture {
protected:
    // Flies straight until the first crash opens the offer.
    void FlyIntoTheOffer() {
        for (int i = 0; i < 60 * 120 && !Active("ContinueOffer"); ++i) {
            runtime_->RunFrames(1);
        }
        ASSERT_TRUE(Active("ContinueOffer")) << "the ship flew two minutes without a crash";
    }
    // A world point in screen pixels from the bottom-left, as the interface's rects are.
    glm::vec2 OnScreen(glm::vec3 world) {
        const platform::Camera* camera = platform::Camera::main();
        EXPECT_NE(camera, nullptr);
        return glm::vec2(camera->WorldToScreenPoint(world));
    }
    // The card's rect grown by `margin` pixels on every side.
    static platform::UiBox Grown(platform::UiBox box, float margin) {
        box.min -= glm::vec2(margin);
        box.max += glm::vec2(margin);
        return box;
    }
};

TEST_F(ContinueCardTest, TheCardLeavesTheShipAndTheCrashInViewWhileItFadesIn) {
    struct Shape {
        const char* name;
        int width;
        int height;
    };
    for (const Shape& shape :
         {Shape{"4:3", 1024, 768}, Shape{"16:9", 1920, 1080}, Shape{"21:9", 2520, 1080}}) {
        SCOPED_TRACE(shape.name);
        Launch(false, shape.width, shape.height);
        StartSurvival();
        FlyIntoTheOffer();
        const MYPlayerScript& ship = *Object("Player").GetComponent<MYPlayerScript>();
        const glm::vec3 at = Object("Player").transform().Position();
        ASSERT_NE(ship._collision.gameObject, nullptr);
        const glm::vec3 hit{at.x, at.y,
                            ship._collision.gameObject->transform().Position().z - 1.0f};
        // A ship's length around each point, about a tenth of the screen's height.
        const float margin = 0.1f * static_cast<float>(shape.height);
        const platform::UiRect* card = Object("OfferCard").GetComponent<platform::UiRect>();
        for (int frame = 0; frame < 20; ++frame) {
            runtime_->RunFrames(1);
            const platform::UiBox box = Grown(card->ScreenRect(), margin);
            for (const glm::vec3& point : {at, hit}) {
                const glm::vec2 p = OnScreen(point);
                EXPECT_FALSE(box.Contains(p))
                    << "frame " << frame << ": " << p.x << "," << p.y << " in " << box.min.x << ","
                    << box.min.y << " .. " << box.max.x << "," << box.max.y;
            }
        }
        // Whole on screen, the controls within reach.
        const platform::UiBox box = card->ScreenRect();
        EXPECT_GE(box.min.x, 0.0f);
        EXPECT_GE(box.min.y, 0.0f);
        EXPECT_LE(box.max.x, static_cast<float>(shape.width));
        EXPECT_LE(box.max.y, static_cast<float>(shape.height));
        Tap("WatchButton");
    }
}

} // namespace
