// The glyph atlas: fonts opened ahead of the interface (on a start-up thread) and handed to
// it, pages that come with their first glyph and grow band by band as glyphs fill them, and
// a glyph's soft copy that is the blur it is said to be.

#include "platform/log/Log.h"
#include "common/CaseName.h"
#include "platform/scene/World.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/null/NullUiBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::FontAtlas;

// Opened ahead and handed over, the fonts draw as those the interface opens itself; fonts
// that did not open are logged by the interface with the same line either way.
TEST(FontAtlasAhead, HandedToTheInterfaceActsAsOpenedByIt) {
    for (const char* folder : {"no-such-fonts", ""}) {
        const std::string fonts = *folder != '\0' ? folder : platform::FontFolder();
        platform::World world;
        platform::NullUiBackend backend;
        std::string lines[2];
        bool open[2] = {false, false};
        for (int ahead = 0; ahead < 2; ++ahead) {
            platform::LogCapture capture;
            FontAtlas atlas;
            std::string error;
            atlas.Open(fonts, error);
            auto ui = ahead == 1 ? std::make_unique<platform::UiSystem>(world, backend,
                                                                         std::move(atlas), error)
                                 : std::make_unique<platform::UiSystem>(world, backend, fonts);
            open[ahead] = ui->Fonts().IsOpen();
            for (const auto& line : capture.Lines()) {
                lines[ahead] += line.text + "\n";
            }
        }
        EXPECT_EQ(open[0], *folder == '\0') << fonts;
        EXPECT_EQ(open[1], open[0]) << fonts;
        EXPECT_EQ(lines[1], lines[0]) << fonts;
        EXPECT_EQ(lines[0].empty(), open[0]) << lines[0];
    }
}

// A page is the atlas's only once a glyph is in it, so a backend never uploads an empty one,
// and it holds only the band of rows that glyph reaches.
TEST(FontAtlasAhead, TheFirstPageComesWithTheFirstGlyph) {
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Open(platform::FontFolder(), error)) << error;
    EXPECT_TRUE(atlas.Pages().empty());
    const platform::GlyphInfo& a = atlas.Glyph(platform::FontStyle::Regular, 30, U'A');
    ASSERT_EQ(atlas.Pages().size(), 1u);
    EXPECT_EQ(a.page, 0);
    EXPECT_EQ(atlas.Pages()[0].coverage.size(),
              static_cast<size_t>(FontAtlas::kPageSize * FontAtlas::kBandRows));
    int inked = 0;
    for (const std::uint8_t c : atlas.Pages()[0].coverage) {
        inked += c != 0 ? 1 : 0;
    }
    EXPECT_GT(inked, 50);
    EXPECT_LT(inked, static_cast<int>(a.size.x * a.size.y)) << "only the glyph is inked";
}

// A glyph's soft copy: nine bilinear reads of the glyph, 0.6 x softness texels apart,
// weighted 1-2-1 each way, as a shader would take them. The reference below reads them one
// by one; the atlas may round a texel a level apart.
struct SoftCase {
    int pixelSize;
    char32_t codepoint;
    float softness;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SoftCase& c, std::ostream* out) {
    *out << "pixelSize " << skyreach_test::Shown(c.pixelSize) << ", "
         << "codepoint " << skyreach_test::Shown(c.codepoint) << ", "
         << "softness " << skyreach_test::Shown(c.softness);
}

class SoftShadow : public ::testing::TestWithParam<SoftCase> {};

float Bilinear(const std::vector<float>& block, int w, int h, float x, float y) {
    x -= 0.5f;
    y -= 0.5f;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    auto at = [&](int cx, int cy) {
        return cx < 0 || cy < 0 || cx >= w || cy >= h ? 0.0f : block[static_cast<size_t>(cy * w + cx)];
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

TEST_P(SoftShadow, IsTheNineReadBlurOfTheGlyph) {
    const SoftCase& c = GetParam();
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Open(platform::FontFolder(), error)) << error;
    const platform::GlyphInfo glyph =
        atlas.Glyph(platform::FontStyle::Bold, c.pixelSize, c.codepoint);
    ASSERT_GT(glyph.size.x, 0.0f);
    const FontAtlas::Soft soft = atlas.Shadow(glyph.page, glyph.uv, c.softness);
    EXPECT_NE(soft.uv, glyph.uv);
    const float ps = static_cast<float>(FontAtlas::kPageSize);
    const int gx = static_cast<int>(std::lround(glyph.uv.x * ps));
    const int gy = static_cast<int>(std::lround(glyph.uv.y * ps));
    const int w = static_cast<int>(std::lround(glyph.uv.z * ps)) - gx;
    const int h = static_cast<int>(std::lround(glyph.uv.w * ps)) - gy;
    const int sx = static_cast<int>(std::lround(soft.uv.x * ps));
    const int sy = static_cast<int>(std::lround(soft.uv.y * ps));
    const auto& from = atlas.Pages()[glyph.page].coverage;
    const auto& to = atlas.Pages()[soft.page].coverage;
    std::vector<float> block(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            block[static_cast<size_t>(y * w + x)] = from[static_cast<size_t>((gy + y) * FontAtlas::kPageSize + gx + x)] / 255.0f;
        }
    }
    const float step = 0.6f * std::round(c.softness * 8.0f) / 8.0f;
    int worst = 0;
    int sumOriginal = 0;
    int sumSoft = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const float weight = (dx == 0 ? 2.0f : 1.0f) * (dy == 0 ? 2.0f : 1.0f);
                    sum += weight * Bilinear(block, w, h, static_cast<float>(x) + 0.5f + step * static_cast<float>(dx),
                                             static_cast<float>(y) + 0.5f + step * static_cast<float>(dy));
                }
            }
            const int expected = static_cast<int>(std::lround(std::clamp(sum / 16.0f, 0.0f, 1.0f) * 255.0f));
            const int got = to[static_cast<size_t>((sy + y) * FontAtlas::kPageSize + sx + x)];
            worst = std::max(worst, std::abs(got - expected));
            sumOriginal += from[static_cast<size_t>((gy + y) * FontAtlas::kPageSize + gx + x)];
            sumSoft += got;
        }
    }
    EXPECT_LE(worst, 1) << "size " << c.pixelSize << ", softness " << c.softness;
    // A blur moves coverage around but keeps nearly all of it inside the padded block.
    EXPECT_NEAR(sumSoft, sumOriginal, sumOriginal * 0.05 + w * h * 0.5);
}

INSTANTIATE_TEST_SUITE_P(Table, SoftShadow,
                         ::testing::Values(SoftCase{48, U'g', 2.5f}, SoftCase{48, U'g', 0.0f},
                                           SoftCase{20, U'W', 1.25f}, SoftCase{88, U'S', 3.5f},
                                           SoftCase{13, U'1', 0.6f}));

// Glyphs of many sizes fill a page, which grows a band of rows at a time: every glyph keeps
// its pixels as the page grows under it, nothing is inked outside the glyphs' blocks, a
// block always has the empty row below it that a whole page would have, and each glyph
// marks exactly the bands it landed in as changed (what a backend sends again).
TEST(FontAtlasPages, GrowBandByBandAndKeepEveryGlyph) {
    constexpr int kPage = FontAtlas::kPageSize;
    constexpr int kBand = FontAtlas::kBandRows;
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Open(platform::FontFolder(), error)) << error;
    struct Kept {
        std::uint16_t page;
        int x, y, w, h;
        std::vector<std::uint8_t> pixels;
    };
    std::vector<Kept> kept;
    auto block = [&](const Kept& k) {
        std::vector<std::uint8_t> out;
        const auto& coverage = atlas.Pages()[k.page].coverage;
        for (int y = k.y; y < k.y + k.h; ++y) {
            const auto row = coverage.begin() + static_cast<std::ptrdiff_t>(y) * kPage;
            out.insert(out.end(), row + k.x, row + k.x + k.w);
        }
        return out;
    };
    int grew = 0;
    for (const int size : {14, 22, 31, 45, 64, 90, 128, 160}) {
        for (const char32_t c : std::u32string(U"AgWy19&@") ) {
            const bool bold = (c + static_cast<char32_t>(size)) % 2 == 0;
            const int rowsBefore = atlas.Pages().empty() ? 0 : atlas.Pages()[0].Rows();
            const std::vector<std::uint32_t> bandsBefore =
                atlas.Pages().empty() ? std::vector<std::uint32_t>{} : atlas.Pages()[0].bandVersions;
            const std::uint32_t versionBefore = atlas.Pages().empty() ? 0 : atlas.Pages()[0].version;
            const platform::GlyphInfo& g = atlas.Glyph(
                bold ? platform::FontStyle::Bold : platform::FontStyle::Regular, size, c);
            ASSERT_GT(g.size.x, 0.0f);
            if (g.page != 0) {
                continue; // the first page is full enough to show its growth
            }
            const platform::AtlasPage& page = atlas.Pages()[0];
            Kept k{g.page, static_cast<int>(std::lround(g.uv.x * kPage)),
                   static_cast<int>(std::lround(g.uv.y * kPage)), static_cast<int>(g.size.x),
                   static_cast<int>(g.size.y), {}};
            k.pixels = block(k);
            kept.push_back(k);
            grew += page.Rows() > rowsBefore ? 1 : 0;
            EXPECT_EQ(page.Rows() % kBand, 0);
            EXPECT_GE(page.Rows(), std::min(k.y + k.h + 1, kPage)) << "size " << size;
            ASSERT_EQ(page.bandVersions.size(), static_cast<size_t>(page.Rows() / kBand));
            for (size_t b = 0; b < page.bandVersions.size(); ++b) {
                const int top = static_cast<int>(b) * kBand;
                const bool landed = top < k.y + k.h && top + kBand > k.y;
                const std::uint32_t before = b < bandsBefore.size() ? bandsBefore[b] : versionBefore;
                EXPECT_EQ(page.bandVersions[b] > versionBefore, landed)
                    << "band " << b << " after a glyph at rows " << k.y << ".." << k.y + k.h;
                if (!landed) {
                    EXPECT_EQ(page.bandVersions[b], before);
                }
            }
        }
    }
    EXPECT_GE(grew, 3) << "the page grew band by band";
    ASSERT_FALSE(kept.empty());
    std::vector<std::uint8_t> inside(atlas.Pages()[0].coverage.size(), 0);
    for (const Kept& k : kept) {
        EXPECT_EQ(block(k), k.pixels) << "the glyph at " << k.x << "," << k.y << " kept its pixels";
        for (int y = k.y; y < k.y + k.h; ++y) {
            std::fill_n(inside.begin() + static_cast<std::ptrdiff_t>(y) * kPage + k.x, k.w, 1);
        }
    }
    const auto& coverage = atlas.Pages()[0].coverage;
    size_t strays = 0;
    for (size_t i = 0; i < coverage.size(); ++i) {
        strays += coverage[i] != 0 && inside[i] == 0 ? 1 : 0;
    }
    EXPECT_EQ(strays, 0u);
}

// The open files of this process.
int OpenFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// A font file that is not one (empty, text, cut short) fails to open with a line naming
// it, and leaves no file open behind; the good faces still open and draw after it.
TEST(FontAtlasFiles, ABrokenFontFailsNamedAndClosed) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skyreach-fonts-" + std::to_string(::getpid()));
    const std::filesystem::path good = platform::FontFolder();
    std::string head(1000, '\0');
    std::ifstream(good / FontAtlas::kRegularFile, std::ios::binary).read(head.data(), 1000);
    struct Case {
        const char* name;
        std::string regular; // the bytes of the regular face; the bold one is the real file
    };
    for (const Case& c :
         {Case{"empty", ""}, Case{"text", "not a font at all\n"}, Case{"cut short", head}}) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / FontAtlas::kRegularFile, std::ios::binary) << c.regular;
        std::filesystem::copy_file(good / FontAtlas::kBoldFile, dir / FontAtlas::kBoldFile);
        const int before = OpenFiles();
        {
            FontAtlas atlas;
            std::string error;
            EXPECT_FALSE(atlas.Open(dir.string(), error)) << c.name;
            EXPECT_FALSE(atlas.IsOpen()) << c.name;
            EXPECT_EQ(error, "ui: cannot read the font " + (dir / FontAtlas::kRegularFile).string())
                << c.name;
        }
        EXPECT_EQ(OpenFiles(), before) << c.name;
    }
    std::filesystem::remove_all(dir);
    const int before = OpenFiles();
    {
        FontAtlas atlas;
        std::string error;
        ASSERT_TRUE(atlas.Open(good.string(), error)) << error;
        EXPECT_GT(atlas.Glyph(platform::FontStyle::Bold, 40, U'S').size.x, 0.0f);
        EXPECT_GT(atlas.Glyph(platform::FontStyle::Regular, 40, U'S').size.x, 0.0f);
    }
    EXPECT_EQ(OpenFiles(), before);
}

} // namespace
