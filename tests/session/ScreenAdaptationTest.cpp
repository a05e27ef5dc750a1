/*
 * Checks how elements adapt to the screen: MYMultiPlatForm shifts or stretches an element by an
 * offset taken from the aspect ratio, and MYScreenHeightAdjustment sorts devices into size classes
 * by height, dpi and model. The component tests set platform::Screen, build a World, add the
 * components and run a frame before they read transforms and published statics. Screen settings
 * and those statics are process-wide, so tests that change the screen put back 1024x768, and 96
 * dpi where they touched it. AspectOffset and Classify are also called directly, without a scene.
 */
#include "common/CaseName.h"
#include "platform/scene/World.h"
#include "platform/screen/Screen.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYScreenHeightAdjustment.h"
#include "session/SessionTypes.h"

#include <gtest/gtest.h>

namespace {

struct AspectCase {
    int width;
    int height;
    // The four table entries fit 100 * width / height - 133: 1920x1080 gives 177.78 - 133 = 44.78,
    // and a portrait screen goes negative.
    float a;
    // The same offset cut toward zero, not rounded down: -76.75 becomes -76.
    int32_t deviceOffset;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const AspectCase& c, std::ostream* out) {
    *out << "width " << skyreach_test::Shown(c.width) << ", "
         << "height " << skyreach_test::Shown(c.height) << ", "
         << "a " << skyreach_test::Shown(c.a) << ", "
         << "deviceOffset " << skyreach_test::Shown(c.deviceOffset);
}

class AspectOffsetTest : public ::testing::TestWithParam<AspectCase> {
protected:
    void TearDown() override { platform::Screen::SetSize(1024, 768); }
};

TEST_P(AspectOffsetTest, ElementsMoveAndPublishTheOffset) {
    const AspectCase c = GetParam();
    platform::Screen::SetSize(c.width, c.height);
    platform::World world;
    auto make = [&](bool right, bool centre, glm::vec3 offset) {
        platform::GameObject* o = world.CreateObject("element");
        o->transform().SetLocalPosition({10, 20, 0});
        auto* m = o->AddComponent<MYMultiPlatForm>();
        m->rightside = right;
        m->center = centre;
        m->PositionOffset = offset;
        return o;
    };
    platform::GameObject* right = make(true, false, {0, 0, 0});
    platform::GameObject* left = make(false, false, {0, 0, 0});
    platform::GameObject* shifted = make(true, false, {5, -3, 1});
    platform::GameObject* centred = make(true, true, {0, 0, 0});
    // Matches no case, so a number left by an earlier test cannot pass for a freshly published
    // one.
    MYMultiPlatForm::DeviceOffset = 12345;
    world.Frame(1.0f / 60.0f);

    EXPECT_NEAR(MYMultiPlatForm::AspectOffset(c.width, c.height), c.a, 0.05f);
    EXPECT_EQ(MYMultiPlatForm::DeviceOffset, c.deviceOffset);
    EXPECT_NEAR(right->transform().LocalPosition().x, 10 + c.a, 0.05f);
    // The left side mirrors the right: at 1920x1080 x becomes 10 - 44.78 = -34.78, against 54.78
    // on the right.
    EXPECT_NEAR(left->transform().LocalPosition().x, 10 - c.a, 0.05f);
    EXPECT_NEAR(shifted->transform().LocalPosition().x, 10 + 5 + c.a, 0.05f);
    EXPECT_FLOAT_EQ(shifted->transform().LocalPosition().y, 17.0f);
    EXPECT_FLOAT_EQ(shifted->transform().LocalPosition().z, 1.0f);
    // A centred element is stretched, not moved.
    EXPECT_EQ(centred->transform().LocalPosition(), glm::vec3(10, 20, 0));
    // The offset and a fixed 40 are added to the initial scale of 1, so 1920x1080 gives 1 + 44.78
    // + 40 = 85.78.
    EXPECT_NEAR(centred->transform().LocalScale().x, 1 + c.a + 40, 0.05f);
    EXPECT_FLOAT_EQ(centred->transform().LocalScale().y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, AspectOffsetTest,
                         ::testing::Values(AspectCase{1920, 1080, 44.78f, 44},
                                           AspectCase{1024, 768, 0.33f, 0},
                                           AspectCase{2340, 1080, 83.67f, 83},
                                           AspectCase{1080, 1920, -76.75f, -76}));

// A window resized while the game runs: every element ends where it would have started at
// the new size, however many sizes came before, and the published offset follows.
TEST(AspectOffset, AResizeAppliesTheNewShapeInPlaceOfTheOld) {
    platform::Screen::SetSize(1920, 1080);
    platform::World world;
    auto make = [&](bool right, bool centre) {
        platform::GameObject* o = world.CreateObject("element");
        o->transform().SetLocalPosition({10, 20, 0});
        auto* m = o->AddComponent<MYMultiPlatForm>();
        m->rightside = right;
        m->center = centre;
        m->PositionOffset = {5, -3, 0};
        return o;
    };
    platform::GameObject* right = make(true, false);
    platform::GameObject* left = make(false, false);
    platform::GameObject* centred = make(true, true);
    world.Frame(1.0f / 60.0f);
    // Ends on the starting size, so offsets that piled up from one size to the next would show.
    // The right element's x is 10 + 5 - 76.75 = -61.75 at 1080x1920 and 59.78 once back at
    // 1920x1080.
    for (const glm::ivec2 size :
         {glm::ivec2(1080, 1920), glm::ivec2(700, 900), glm::ivec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        platform::Screen::SetSize(size.x, size.y);
        world.Frame(1.0f / 60.0f);
        const float a = MYMultiPlatForm::AspectOffset(size.x, size.y);
        EXPECT_EQ(MYMultiPlatForm::DeviceOffset, static_cast<int32_t>(a));
        EXPECT_NEAR(right->transform().LocalPosition().x, 10 + 5 + a, 1e-3f);
        // PositionOffset.x is mirrored together with the aspect offset, so its 5 is subtracted
        // here.
        EXPECT_NEAR(left->transform().LocalPosition().x, 10 - 5 - a, 1e-3f);
        EXPECT_NEAR(right->transform().LocalPosition().y, 17.0f, 1e-3f);
        EXPECT_NEAR(centred->transform().LocalScale().x, 1 + a + 40, 1e-3f);
        EXPECT_EQ(centred->transform().LocalPosition(), glm::vec3(10, 20, 0));
    }
    platform::Screen::SetSize(1024, 768);
}

// The published offset is an int: a screen wider than any real one gives the largest int,
// never a wrapped negative one that would put the joystick on the wrong side.
TEST(AspectOffset, AbsurdWidthClampsThePublishedOffset) {
    platform::Screen::SetSize(2147483647, 1);
    {
        platform::World world;
        world.CreateObject("element")->AddComponent<MYMultiPlatForm>();
        MYMultiPlatForm::DeviceOffset = 0;
        world.Frame(1.0f / 60.0f);
        // The unclamped offset would be about 2.1e11, and converting a float that large to int32_t
        // is undefined in C++, so the limit must apply before the conversion.
        EXPECT_EQ(MYMultiPlatForm::DeviceOffset, INT32_MAX);
    }
    platform::Screen::SetSize(1024, 768);
}

// The aspect ratio has no value at height 0; the result must be exactly 0, not infinity or NaN.
TEST(AspectOffset, NoHeightGivesNoOffset) {
    EXPECT_EQ(MYMultiPlatForm::AspectOffset(800, 0), 0.0f);
}

struct SizeCase {
    int height;
    float dpi;
    const char* model;
    int32_t expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << "height " << skyreach_test::Shown(c.height) << ", "
         << "dpi " << skyreach_test::Shown(c.dpi) << ", "
         << "model " << skyreach_test::Shown(c.model) << ", "
         << "expected " << skyreach_test::Shown(c.expected);
}

class DeviceSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DeviceSizeTest, ClassifiesByPhysicalHeight) {
    const SizeCase c = GetParam();
    EXPECT_EQ(MYScreenHeightAdjustment::Classify(c.height, c.dpi, c.model), c.expected);
}

// Height over dpi gives inches: 1080 / 400 = 2.7 is class 1, while 1080 / 200 = 5.4 and the
// boundary itself are class 2. An iPad model outranks the measurement: 768 / 400 = 1.92 inches
// still gives 3. With a dpi of 0 the other model gets 2.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceSizeTest,
                         ::testing::Values(SizeCase{1080, 400.0f, "Pixel", 1},
                                           SizeCase{1080, 200.0f, "Pixel", 2},
                                           SizeCase{1000, 200.0f, "Pixel", 2}, // exactly 5 inches
                                           SizeCase{1080, 0.0f, "Desktop", 2},
                                           SizeCase{1080, 0.0f, "iPad8,1", 3},
                                           SizeCase{768, 400.0f, "iPad mini", 3}));

TEST(DeviceSize, StartWritesTheProcessWideValue) {
    platform::Screen::SetSize(2340, 1080);
    platform::Screen::SetDpi(200.0f);
    platform::World world;
    world.CreateObject("s")->AddComponent<MYScreenHeightAdjustment>();
    world.Frame(1.0f / 60.0f);
    // A static, so the result can be read without the component; 1080 / 200 = 5.4 inches gives 2.
    EXPECT_EQ(MYScreenHeightAdjustment::deviceSize, 2);
    platform::Screen::SetSize(1024, 768);
    platform::Screen::SetDpi(96.0f);
}

} // namespace
