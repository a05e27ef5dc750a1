// Which devices get smooth edges by themselves, and which sample counts are kept.

#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Samples, SoftwareRasterisersAreKnownByTheirRendererName) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // The ANGLE row holds SwiftShader deep inside the string, so a test of only the start of the
    // name would miss it.
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                          Case{"softpipe", true},
                          Case{"Google SwiftShader", true},
                          Case{"ANGLE (Google, Vulkan 1.1.0 (SwiftShader Device (Subzero)))", true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                          Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
                          Case{"Adreno (TM) 640", false},
                          Case{"", false}}) {
        EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
        // One flag settles both expectations: a software rasteriser defaults to 0 samples, any
        // other device here to 4.
        EXPECT_EQ(DeviceSamples(c.renderer), c.software ? 0 : 4) << c.renderer;
    }
}

TEST(Samples, AskedCountsAreLoweredToWhatTheDeviceOffers) {
    struct Case {
        int asked;
        int most;
        int used;
    };
    // The result is the largest valid count within both limits: 3 of 8 drops to 2, 16 of 8 to 8,
    // and 4 of 0 to 0. Asking for 1 or -1 gives 0.
    for (const Case& c : {Case{0, 8, 0}, Case{1, 8, 0}, Case{2, 8, 2}, Case{3, 8, 2},
                          Case{4, 8, 4}, Case{8, 8, 8}, Case{16, 8, 8}, Case{8, 4, 4},
                          Case{4, 0, 0}, Case{-1, 8, 0}}) {
        EXPECT_EQ(SupportedSamples(c.asked, c.most), c.used) << c.asked << " of " << c.most;
    }
    for (int n : {0, 2, 4, 8}) {
        EXPECT_TRUE(IsSampleCount(n));
    }
    // 1 is no valid count, although SupportedSamples accepts it as a request and turns it into 0.
    for (int n : {-1, 1, 3, 16}) {
        EXPECT_FALSE(IsSampleCount(n));
    }
}

} // namespace
} // namespace platform
