#pragma once
// The glyph atlas: DejaVu Sans and DejaVu Sans Bold rasterised with FreeType at the exact
// pixel sizes the screen asks for (so text is crisp on every screen), packed into coverage
// pages that a drawing backend uploads as one-channel textures. Everything here is CPU work;
// FreeType stays inside the source file.
//
// A glyph is rasterised the first time it is asked for at a size; that is the only time the
// atlas allocates. Later lookups of known glyphs allocate nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

enum class FontStyle : std::uint8_t { Regular, Bold };

struct GlyphInfo {
    // The padded bitmap: its bottom-left corner relative to the pen on the baseline, and its
    // size, in pixels (x right, y up). Size 0 for blank glyphs such as the space.
    glm::vec2 offset{0.0f};
    glm::vec2 size{0.0f};
    glm::vec4 uv{0.0f};      // u0, v0 (top edge), u1, v1 (bottom edge) in its page
    float advance = 0.0f;    // whole pixels
    std::uint32_t index = 0; // the font's glyph index
    std::uint16_t page = 0;
};

struct FontMetrics {
    float ascender = 0.0f;   // above the baseline, pixels
    float descender = 0.0f;  // below it, negative
    float lineHeight = 0.0f; // baseline to baseline
};

// A page is kPageSize x kPageSize texels (the glyphs' uv are fractions of that), but only its
// top rows that glyphs have reached are kept: coverage grows a band of kBandRows rows at a
// time as the page fills, and the rows below it are empty (coverage 0). A backend keeps as
// little: it sends the rows there are, and later only the bands that changed.
struct AtlasPage {
    std::vector<std::uint8_t> coverage; // Rows() x kPageSize, top row first
    std::uint32_t version = 0;          // bumped whenever a glyph is added
    // For each band of coverage, the version at which a glyph last landed in it: a copy of
    // the page as it was at version V lacks only the bands with a later one.
    std::vector<std::uint32_t> bandVersions;

    int Rows() const;
};

class FontAtlas {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kBandRows = 64;
    // Empty pixels around every glyph, so filtering and soft shadows never reach a neighbour.
    static constexpr int kPadding = 4;
    static constexpr int kMaxPixelSize = 400;
    static constexpr const char* kRegularFile = "DejaVuSans.ttf";
    static constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;
    FontAtlas(FontAtlas&&) noexcept;
    FontAtlas& operator=(FontAtlas&&) noexcept;

    // Loads the two fonts from `folder`. False, with the reason, when either is missing or
    // unreadable; the atlas then gives empty glyphs and text draws nothing. Pages() is empty
    // until the first glyph lands.
    bool Open(const std::string& folder, std::string& error);
    bool IsOpen() const;

    // The glyph of a code point at a pixel size (clamped to 1..kMaxPixelSize). A code point
    // the font lacks gives the font's missing-glyph box.
    const GlyphInfo& Glyph(FontStyle style, int pixelSize, char32_t codepoint);
    const FontMetrics& Metrics(FontStyle style, int pixelSize);
    // Extra space between two glyphs from the font's kerning table, whole pixels.
    float Kerning(FontStyle style, int pixelSize, const GlyphInfo& left, const GlyphInfo& right);

    // A soft copy of a glyph already in the atlas (its page and uv from Glyph), blurred by
    // `softness` pixels (0..kPadding - 0.5, in steps of 1/8) and kept in the atlas beside it:
    // a text shadow drawn with it costs one texture read per pixel, like the text. Made the
    // first time it is asked for; later lookups allocate nothing. The blur is the one a
    // shader would make from nine bilinear reads, 0.6 x softness texels apart, weighted 1-2-1
    // each way, read once here for every texel.
    struct Soft {
        glm::vec4 uv{0.0f};
        std::uint16_t page = 0;
    };
    const Soft& Shadow(std::uint16_t page, const glm::vec4& uv, float softness);

    const std::vector<AtlasPage>& Pages() const;
    // Tells atlases apart (each one made or opened gets a new number): a backend that holds
    // another atlas's pages sends these whole.
    std::uint64_t Serial() const;
    std::size_t GlyphCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where the fonts are: fonts/ beside the program when it holds them (a packaged game), else
// the build tree's copy made when the game was built.
std::string FontFolder();

} // namespace platform
