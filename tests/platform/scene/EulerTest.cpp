#include "common/CaseName.h"
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct EulerCase {
    glm::vec3 set;
    glm::vec3 readBack;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const EulerCase& c, std::ostream* out) {
    *out << "set " << skyreach_test::Shown(c.set) << ", "
         << "readBack " << skyreach_test::Shown(c.readBack);
}

// Angles are compared on the circle: 359.99999 and 0 are the same reading.
float CircleDistance(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerTest, ReadsBackInTheCanonicalRanges) {
    const EulerCase& c = GetParam();
    const glm::vec3 got = platform::QuatToEuler(platform::EulerToQuat(c.set));
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(got[i], 0.0f);
        EXPECT_LT(got[i], 360.0f);
        EXPECT_LT(CircleDistance(got[i], c.readBack[i]), 1e-3f)
            << "axis " << i << " set (" << c.set.x << ", " << c.set.y << ", " << c.set.z
            << ") read (" << got.x << ", " << got.y << ", " << got.z << ")";
    }
    EXPECT_TRUE(got.x <= 90.0f + 1e-3f || got.x >= 270.0f - 1e-3f);
    // Whatever the form, it is the same rotation.
    const glm::quat a = platform::EulerToQuat(c.set);
    const glm::quat b = platform::EulerToQuat(got);
    EXPECT_GT(std::fabs(glm::dot(a, b)), 1.0f - 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EulerTest,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{20, 180, 0}, {20, 180, 0}},
                      EulerCase{{100, 0, 0}, {80, 180, 180}}, EulerCase{{-20, 0, 0}, {340, 0, 0}},
                      EulerCase{{0, -90, 0}, {0, 270, 0}}, EulerCase{{0, 0, -45}, {0, 0, 315}},
                      EulerCase{{0, 450, 0}, {0, 90, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                      EulerCase{{370, 725, -370}, {10, 5, 350}},
                      EulerCase{{0, 180, 720.5f}, {0, 180, 0.5f}},
                      // At x = 90 the z turn folds into y.
                      EulerCase{{90, 0, 30}, {90, 330, 0}}, EulerCase{{270, 0, 0}, {270, 0, 0}}));

TEST(EulerOrder, ZThenXThenY) {
    // A point on +x, turned 90 about z (to +y), then 90 about x (to +z), then 90 about y
    // (to +x): applying y last gives back +x. Any other order lands elsewhere.
    const glm::vec3 p = platform::EulerToQuat({90, 90, 90}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
}

TEST(EulerWrap, HalfOpenRange) {
    EXPECT_EQ(platform::WrapDegrees(360.0f), 0.0f);
    EXPECT_EQ(platform::WrapDegrees(-360.0f), 0.0f);
    EXPECT_FLOAT_EQ(platform::WrapDegrees(-1.0f), 359.0f);
    EXPECT_FLOAT_EQ(platform::WrapDegrees(721.0f), 1.0f);
    EXPECT_LT(platform::WrapDegrees(-1e-7f), 360.0f);
}

} // namespace
