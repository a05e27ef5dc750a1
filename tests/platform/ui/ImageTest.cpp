// Images keep their fill amount within [0, 1], however it is written, and draw it.

#include "UiFixture.h"
#include "common/CaseName.h"

#include "platform/ui/UiImage.h"

#include <cmath>
#include <limits>

namespace {

using platform::UiImage;

// A value handed to the setter and the value the getter must then return.
struct FillCase {
    float written;
    float read;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FillCase& c, std::ostream* out) {
    *out << "written " << skyreach_test::Shown(c.written) << ", "
         << "read " << skyreach_test::Shown(c.read);
}

class FillClamp : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillClamp, EveryWriteIsClamped) {
    UiImage image;
    image.SetFillAmount(GetParam().written);
    EXPECT_FLOAT_EQ(image.FillAmount(), GetParam().read);
}

// NaN needs its own case because it compares false with both limits, so a plain clamp would let it
// through; it must read as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FillClamp,
    ::testing::Values(FillCase{0.3f, 0.3f}, FillCase{-0.005f, 0.0f}, FillCase{1.5f, 1.0f},
                      FillCase{0.0f, 0.0f}, FillCase{1.0f, 1.0f},
                      FillCase{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                      FillCase{-std::numeric_limits<float>::infinity(), 0.0f}));

// The continue offer's timer: lowered by 0.005 until it reaches 0, never below.
TEST(FillCountdown, StopsAtZeroAndReportsIt) {
    UiImage image;
    image.SetFillAmount(1.0f);
    int ticks = 0;
    // Clamping keeps the amount from going negative, so this condition alone would not end the
    // loop. The break at 0 does, and the tick limit guards against an endless run.
    while (image.FillAmount() >= 0.0f && ticks < 1000) {
        image.SetFillAmount(image.FillAmount() - 0.005f);
        ++ticks;
        if (image.FillAmount() <= 0.0f) {
            break;
        }
    }
    EXPECT_EQ(image.FillAmount(), 0.0f);
    // 1 / 0.005 gives 200 steps, but 0.005 is not exact in binary and the error adds up, so one
    // step either way is allowed.
    EXPECT_NEAR(ticks, 200, 1);
}

class ImageData : public ui_testing::UiFixture {};

// Values written straight into the field (scene file, script driver) are clamped too.
TEST_F(ImageData, RawWritesAreClampedBeforeTheyAreDrawn) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Ring", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {
            "shape": "RING", "fillMethod": "RADIAL", "fillAmount": 3.5, "fillOrigin": "TOP",
            "fillClockwise": false, "ringThickness": 20}}]}]}]})");
    auto* image = Object("Ring").GetComponent<UiImage>();
    // The scene's 3.5 is already corrected here, before any frame has run.
    EXPECT_EQ(image->FillAmount(), 1.0f) << "clamped when the component woke";

    const platform::FieldDesc* field = image->Type().FindField("fillAmount");
    ASSERT_NE(field, nullptr);
    std::string error;
    // Parsing a field takes a resolver for object and template names; a number refers to neither,
    // so both lookups return null.
    struct NoRefs : platform::RefResolver {
        platform::GameObject* ResolveObject(std::string_view) override { return nullptr; }
        const platform::Template* ResolveTemplate(std::string_view) override { return nullptr; }
    } noRefs;
    // Writes -2 straight to the member's address, bypassing SetFillAmount and its clamp.
    ASSERT_TRUE(field->ops->fromText(field->address(*image), "-2", noRefs, error)) << error;
    // The raw value is only checked after this frame, by which time it must have been brought back
    // into range.
    Frame();
    EXPECT_EQ(image->FillAmount(), 0.0f);
    // An image with nothing filled still yields its quad, carrying a fill of 0 along with the
    // shape and fill settings from the scene.
    ASSERT_EQ(ui_.DrawList().quads.size(), 1u);
    const platform::UiQuad& q = ui_.DrawList().quads[0];
    EXPECT_EQ(q.fillAmount, 0.0f);
    EXPECT_EQ(q.shape, platform::ImageShape::Ring);
    EXPECT_EQ(q.fillMethod, platform::FillMethod::Radial);
    EXPECT_FALSE(q.fillClockwise);
    EXPECT_FLOAT_EQ(q.ringThickness, 20.0f);
}

} // namespace
