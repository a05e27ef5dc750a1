#include "platform/ui/FontAtlas.h"

#include "platform/log/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#ifndef SKYREACH_FONT_DIR
#define SKYREACH_FONT_DIR "fonts"
#endif

namespace platform {
namespace {

constexpr int kStyles = 2;

// Style, size and code point in one key: 1 + 10 + 21 bits.
std::uint64_t GlyphKey(FontStyle style, int pixelSize, char32_t codepoint) {
    // The code point starts at bit 0, the size at bit 24 and the style at bit 40, so the parts
    // stay apart while the size fits 16 bits. Style 1, size 32 and 'A' (0x41) give 0x10020000041.
    return (static_cast<std::uint64_t>(style) << 40) |
           (static_cast<std::uint64_t>(pixelSize) << 24) | static_cast<std::uint64_t>(codepoint);
}

std::uint32_t MetricsKey(FontStyle style, int pixelSize) {
    // The style sits above the low 16 bits: style 1 at size 32 gives 65536 + 32 = 65568.
    return (static_cast<std::uint32_t>(style) << 16) | static_cast<std::uint32_t>(pixelSize);
}

float FromFixed(FT_Pos v) {
    // FreeType gives these lengths in 1/64 pixel, so 640 is 10 pixels.
    return static_cast<float>(v) / 64.0f;
}

// A row of glyphs of similar height in a page.
struct Shelf {
    int y = 0;
    int height = 0;
    // The next free column. It only moves right, as blocks are not freed one by one.
    int x = 0;
};

struct PageSpace {
    std::vector<Shelf> shelves;
    // The first row below the last shelf, where the next shelf would start.
    int nextY = 0;
};

std::atomic<std::uint64_t> gAtlasSerial{0};

// A font file read by FreeType as it needs it, rather than mapped whole: given a path it
// maps the file, and each page of it a glyph or table touched stays resident (with the
// pages the system maps around them, about a third of each face at the first menu frame).
// Read through this stream it keeps only the tables it loads and reads each glyph's outline
// when it renders it.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    if (count == 0) { // a seek: 0 when the place is in the file
        return offset <= stream->size ? 0 : 1;
    }
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n <= 0) {
            break;
        }
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void CloseFontFile(FT_Stream stream) {
    if (stream->descriptor.value >= 0) {
        close(static_cast<int>(stream->descriptor.value));
        stream->descriptor.value = -1;
    }
}

// Opens the face of a font file through a stream of its own, which the face closes when it
// goes (or FreeType at once, when the file is not a font).
bool OpenFontFile(FT_Library library, const std::string& path, FT_StreamRec& stream,
                  FT_Face& face) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
        close(fd);
        return false;
    }
    stream = FT_StreamRec{};
    stream.size = static_cast<unsigned long>(info.st_size);
    stream.descriptor.value = fd;
    stream.read = ReadFontFile;
    stream.close = CloseFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    return FT_Open_Face(library, &args, 0, &face) == 0;
}

} // namespace

struct FontAtlas::Impl {
    std::uint64_t serial = ++gAtlasSerial;
    FT_Library library = nullptr;
    // Each face reads its file through its stream, which lives as long as the face.
    FT_StreamRec streams[kStyles] = {};
    FT_Face faces[kStyles] = {nullptr, nullptr};
    // 0 means no size set yet. Callers clamp sizes to at least 1, so the first use always sets
    // one.
    int faceSize[kStyles] = {0, 0};
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs;
    std::unordered_map<std::uint32_t, FontMetrics> metrics;
    std::unordered_map<std::uint64_t, Soft> shadows;
    std::vector<float> scratch;
    std::vector<float> rows; // the soft shadow's blur along x
    std::vector<AtlasPage> pages;
    std::vector<PageSpace> space;
    GlyphInfo empty;
    FontMetrics noMetrics;

    // Faces are closed before the library, because FT_Done_FreeType would destroy them itself and
    // leave these pointers dangling.
    ~Impl() {
        for (FT_Face face : faces) {
            if (face != nullptr) {
                FT_Done_Face(face);
            }
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    // A face holds one current size, shared by rendering, metrics and kerning, so each of them
    // must fetch the face here before using it. The size is set only when it differs from the last
    // one.
    FT_Face Face(FontStyle style, int pixelSize) {
        const int i = static_cast<int>(style);
        if (faceSize[i] != pixelSize) {
            FT_Set_Pixel_Sizes(faces[i], 0, static_cast<FT_UInt>(pixelSize));
            faceSize[i] = pixelSize;
        }
        return faces[i];
    }

    // Finds room for a w x h block; adds a page when every page is full. The page's rows
    // then reach one row past the block (when the page has one), so a linear read at the
    // block's lower edge finds the empty row a whole page would have there.
    void Allocate(int w, int h, int& page, int& x, int& y) {
        page = -1;
        for (std::size_t p = 0; p < space.size() && page < 0; ++p) {
            if (FitInPage(space[p], w, h, x, y)) {
                page = static_cast<int>(p);
            }
        }
        if (page < 0) {
            // The two lists grow together, so one index serves both.
            pages.emplace_back();
            space.emplace_back();
            page = static_cast<int>(space.size() - 1);
            FitInPage(space.back(), w, h, x, y);
        }
        AtlasPage& target = pages[static_cast<std::size_t>(page)];
        const int reach = std::min(y + h + 1, kPageSize);
        if (reach > target.Rows()) {
            // Rounded up to whole bands: if a band had 64 rows, a reach of 65 would need (65 + 63)
            // / 64 = 2.
            const int bands = (reach + kBandRows - 1) / kBandRows;
            // New rows start at zero, which is what leaves the padding round each block empty. The
            // resize may move the page's memory, so pointers into it must be taken after Allocate.
            target.coverage.resize(static_cast<std::size_t>(bands * kBandRows * kPageSize), 0);
            target.bandVersions.resize(static_cast<std::size_t>(bands), target.version);
        }
    }

    // A block of rows y..y+h-1 of a page was written.
    static void Touched(AtlasPage& page, int y, int h) {
        ++page.version;
        // Both ends are included. With bands of 64 rows, a block at row 60 with height 10 ends at
        // row 69 and marks bands 0 and 1.
        for (int band = y / kBandRows; band <= (y + h - 1) / kBandRows; ++band) {
            page.bandVersions[static_cast<std::size_t>(band)] = page.version;
        }
    }

    static bool FitInPage(PageSpace& s, int w, int h, int& x, int& y) {
        for (Shelf& shelf : s.shelves) {
            // A shelf must be tall enough without wasting much: a block 20 high accepts shelves
            // from 20 to 20 + 5 + 2 = 27 rows. Other heights open a shelf of their own while the
            // page has room.
            if (shelf.height >= h && shelf.height <= h + h / 4 + 2 && shelf.x + w <= kPageSize) {
                x = shelf.x;
                y = shelf.y;
                shelf.x += w;
                return true;
            }
        }
        if (s.nextY + h > kPageSize || w > kPageSize) {
            return false;
        }
        // The new shelf's free column starts at w, since this block takes columns 0 to w - 1.
        s.shelves.push_back({s.nextY, h, w});
        x = 0;
        y = s.nextY;
        s.nextY += h;
        return true;
    }

    GlyphInfo Rasterise(FontStyle style, int pixelSize, char32_t codepoint) {
        FT_Face face = Face(style, pixelSize);
        GlyphInfo g;
        // 0 when the font lacks the character; FreeType then renders the font's missing-glyph
        // shape, and Kerning skips the pair.
        g.index = FT_Get_Char_Index(face, codepoint);
        if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            Log::Warning("ui: cannot render glyph " + std::to_string(codepoint));
            // Glyph caches this empty result as well, so the warning comes once for a key and not
            // at each lookup.
            return g;
        }
        const FT_GlyphSlot slot = face->glyph;
        g.advance = std::round(FromFixed(slot->advance.x));
        const FT_Bitmap& bitmap = slot->bitmap;
        const int w = static_cast<int>(bitmap.width);
        const int h = static_cast<int>(bitmap.rows);
        if (w == 0 || h == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            // A blank glyph such as a space keeps its advance but takes no room in a page.
            return g;
        }
        // The empty border on each side keeps linear reads off the neighbouring glyphs and gives
        // the shadow's blur room to spread.
        const int paddedW = w + 2 * kPadding;
        const int paddedH = h + 2 * kPadding;
        int page = 0;
        int x = 0;
        int y = 0;
        Allocate(paddedW, paddedH, page, x, y);
        // Taken after Allocate, which may add a page and move the others in memory.
        AtlasPage& target = pages[static_cast<std::size_t>(page)];
        for (int row = 0; row < h; ++row) {
            // Rows are `pitch` bytes apart, which can be more than the glyph's width.
            const unsigned char* src = bitmap.buffer + row * bitmap.pitch;
            std::uint8_t* dst =
                target.coverage.data() + (y + kPadding + row) * kPageSize + x + kPadding;
            std::copy(src, src + w, dst);
        }
        Touched(target, y, paddedH);
        const float ps = static_cast<float>(kPageSize);
        g.page = static_cast<std::uint16_t>(page);
        // The offset is the block's lower left corner from the pen position, with y going up. A
        // bitmap_top of 10 and a height of 12 put the glyph's bottom 2 below the baseline, and the
        // padding lowers the block further.
        g.offset = {static_cast<float>(slot->bitmap_left - kPadding),
                    static_cast<float>(slot->bitmap_top - h - kPadding)};
        g.size = {static_cast<float>(paddedW), static_cast<float>(paddedH)};
        g.uv = {static_cast<float>(x) / ps, static_cast<float>(y) / ps,
                static_cast<float>(x + paddedW) / ps, static_cast<float>(y + paddedH) / ps};
        return g;
    }
};

namespace {

// One of the blur's three reads along an axis, at `offset + frac` texels from the texel:
// what a bilinear read there takes from the texel at `offset` and the next one.
struct Tap {
    int offset = 0;
    float frac = 0.0f;
    float weight = 0.0f;
};

// The nine bilinear reads of a soft shadow, `step` texels apart, weighted 1-2-1 each way, are
// the same three reads along x and then three along y: every read falls at the same fraction
// of a texel, so each axis is three taps of two texels. Done so, a texel costs twelve reads
// instead of thirty-six.
void Blur(const std::vector<float>& block, std::vector<float>& rows, int w, int h, float step,
          std::uint8_t* out, int outStride) {
    Tap taps[3];
    for (int d = -1; d <= 1; ++d) {
        const float at = step * static_cast<float>(d);
        const float whole = std::floor(at);
        // Rounding down keeps frac from 0 up to 1 on the negative side too: a step of 0.45 gives
        // offset -1 with frac 0.55 on the left, and offset 0 with frac 0.45 on the right.
        taps[d + 1] = {static_cast<int>(whole), at - whole, d == 0 ? 2.0f : 1.0f};
    }
    // 0 outside the block: what GL_LINEAR reads there, the block's padding being empty.
    auto texel = [](const float* line, int n, int i) { return i < 0 || i >= n ? 0.0f : line[i]; };
    rows.resize(block.size());
    for (int y = 0; y < h; ++y) {
        const float* line = block.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            float sum = 0.0f;
            for (const Tap& t : taps) {
                const float a = texel(line, w, x + t.offset);
                sum += t.weight * (a + (texel(line, w, x + t.offset + 1) - a) * t.frac);
            }
            // Kept unnormalised, up to 4 for full coverage; the second pass divides for both axes
            // at once.
            rows[static_cast<std::size_t>(y * w + x)] = sum;
        }
    }
    auto row = [&](int x, int y) {
        return y < 0 || y >= h ? 0.0f : rows[static_cast<std::size_t>(y * w + x)];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0.0f;
            for (const Tap& t : taps) {
                const float a = row(x, y + t.offset);
                sum += t.weight * (a + (row(x, y + t.offset + 1) - a) * t.frac);
            }
            // The weights add up to 4 along each axis, so 16 in all: a texel with full coverage
            // all round gives 16 / 16 and is stored as 255.
            out[static_cast<std::size_t>(y * outStride + x)] = static_cast<std::uint8_t>(
                std::lround(std::clamp(sum / 16.0f, 0.0f, 1.0f) * 255.0f));
        }
    }
}

} // namespace

// Returns the blurred copy of a glyph's block, made on first request. The copy has the same size
// as the block, so the blur must fit inside the padding.
const FontAtlas::Soft& FontAtlas::Shadow(std::uint16_t page, const glm::vec4& uv,
                                         float softness) {
    constexpr float ps = static_cast<float>(kPageSize);
    // Rasterise divided whole texel positions by the page size; multiplying and rounding gets them
    // back.
    const int x0 = static_cast<int>(std::lround(uv.x * ps));
    const int y0 = static_cast<int>(std::lround(uv.y * ps));
    const int w = static_cast<int>(std::lround(uv.z * ps)) - x0;
    const int h = static_cast<int>(std::lround(uv.w * ps)) - y0;
    // Softness is kept in eighths so that close values share one copy: 1.3 becomes 10 eighths and
    // is drawn as 1.25. The upper limit holds the blur within the padding.
    const int eighths = static_cast<int>(
        std::lround(std::clamp(softness, 0.0f, static_cast<float>(kPadding) - 0.5f) * 8.0f));
    // Width and height are left out, since blocks do not overlap and the page and corner already
    // tell them apart.
    const std::uint64_t key = (static_cast<std::uint64_t>(page) << 40) |
                              (static_cast<std::uint64_t>(x0 & 0xFFFF) << 24) |
                              (static_cast<std::uint64_t>(y0 & 0xFFFF) << 8) |
                              static_cast<std::uint64_t>(eighths);
    auto it = impl_->shadows.find(key);
    if (it != impl_->shadows.end()) {
        return it->second;
    }
    // Starts as the sharp block itself, which is what comes back when the rectangle is empty or
    // reaches outside its page.
    Soft soft{uv, page};
    if (page < impl_->pages.size() && w > 0 && h > 0 && x0 >= 0 && y0 >= 0 &&
        x0 + w <= kPageSize && y0 + h <= kPageSize) {
        // Read the glyph first: a new page or a page's new band may move it in memory.
        std::vector<float>& block = impl_->scratch;
        block.resize(static_cast<std::size_t>(w * h));
        const std::vector<std::uint8_t>& from = impl_->pages[page].coverage;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                block[static_cast<std::size_t>(y * w + x)] =
                    from[static_cast<std::size_t>((y0 + y) * kPageSize + x0 + x)] / 255.0f;
            }
        }
        int toPage = 0;
        int tx = 0;
        int ty = 0;
        impl_->Allocate(w, h, toPage, tx, ty);
        AtlasPage& target = impl_->pages[static_cast<std::size_t>(toPage)];
        // A softness of 2 is 16 eighths and puts the reads 0.6 * 2 = 1.2 texels apart.
        const float step = 0.6f * static_cast<float>(eighths) / 8.0f;
        Blur(block, impl_->rows, w, h, step,
             target.coverage.data() + static_cast<std::size_t>(ty * kPageSize + tx), kPageSize);
        Impl::Touched(target, ty, h);
        soft.page = static_cast<std::uint16_t>(toPage);
        soft.uv = {static_cast<float>(tx) / ps, static_cast<float>(ty) / ps,
                   static_cast<float>(tx + w) / ps, static_cast<float>(ty + h) / ps};
    }
    // References into an unordered_map survive later insertions, so this one holds until the Impl
    // is replaced or destroyed.
    return impl_->shadows.emplace(key, soft).first->second;
}

int AtlasPage::Rows() const {
    // Counts the rows allocated so far, which can be fewer than kPageSize because pages grow by
    // bands.
    return static_cast<int>(coverage.size() / static_cast<std::size_t>(FontAtlas::kPageSize));
}

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}

FontAtlas::~FontAtlas() = default;

// The source is left without an Impl, so it may only be assigned to or destroyed afterwards.
FontAtlas::FontAtlas(FontAtlas&&) noexcept = default;

FontAtlas& FontAtlas::operator=(FontAtlas&&) noexcept = default;

bool FontAtlas::Open(const std::string& folder, std::string& error) {
    impl_ = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        error = "ui: FreeType does not start";
        return false;
    }
    const char* files[kStyles] = {kRegularFile, kBoldFile};
    for (int i = 0; i < kStyles; ++i) {
        const std::string path = (std::filesystem::path(folder) / files[i]).string();
        if (!OpenFontFile(impl_->library, path, impl_->streams[i], impl_->faces[i])) {
            impl_->faces[i] = nullptr;
            error = "ui: cannot read the font " + path;
            impl_ = std::make_unique<Impl>();
            return false;
        }
    }
    return true;
}

bool FontAtlas::IsOpen() const {
    return impl_->faces[0] != nullptr && impl_->faces[1] != nullptr;
}

const GlyphInfo& FontAtlas::Glyph(FontStyle style, int pixelSize, char32_t codepoint) {
    if (!IsOpen()) {
        return impl_->empty;
    }
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Values past the Unicode range become U+FFFD, the replacement character, which also keeps the
    // key's low part within 21 bits.
    if (codepoint > 0x10FFFF) {
        codepoint = 0xFFFD;
    }
    const std::uint64_t key = GlyphKey(style, pixelSize, codepoint);
    auto it = impl_->glyphs.find(key);
    if (it == impl_->glyphs.end()) {
        it = impl_->glyphs.emplace(key, impl_->Rasterise(style, pixelSize, codepoint)).first;
    }
    return it->second;
}

const FontMetrics& FontAtlas::Metrics(FontStyle style, int pixelSize) {
    if (!IsOpen()) {
        return impl_->noMetrics;
    }
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const std::uint32_t key = MetricsKey(style, pixelSize);
    auto it = impl_->metrics.find(key);
    if (it == impl_->metrics.end()) {
        // Must come before the metrics are read, as face->size describes whichever size was set
        // last.
        const FT_Face face = impl_->Face(style, pixelSize);
        const FT_Size_Metrics& m = face->size->metrics;
        FontMetrics fm{std::round(FromFixed(m.ascender)), std::round(FromFixed(m.descender)),
                       std::round(FromFixed(m.height))};
        it = impl_->metrics.emplace(key, fm).first;
    }
    return it->second;
}

float FontAtlas::Kerning(FontStyle style, int pixelSize, const GlyphInfo& left,
                         const GlyphInfo& right) {
    if (!IsOpen() || left.index == 0 || right.index == 0) {
        return 0.0f;
    }
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const FT_Face face = impl_->Face(style, pixelSize);
    if (!FT_HAS_KERNING(face)) {
        return 0.0f;
    }
    FT_Vector delta{0, 0};
    FT_Get_Kerning(face, left.index, right.index, FT_KERNING_DEFAULT, &delta);
    // A delta of -64 is -1, drawing the right glyph one pixel closer.
    return std::round(FromFixed(delta.x));
}

const std::vector<AtlasPage>& FontAtlas::Pages() const {
    return impl_->pages;
}

std::uint64_t FontAtlas::Serial() const {
    return impl_->serial;
}

std::size_t FontAtlas::GlyphCount() const {
    return impl_->glyphs.size();
}

// Looks for the fonts from the running program's own location first, so the result does not depend
// on the working directory unless the built-in folder is relative.
std::string FontFolder() {
    std::error_code ec;
    // This link exists on Linux; where it cannot be read, the error code is set and the built-in
    // folder is used.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the program, or where an installed game keeps its data (../share/skyreach).
        for (const auto& candidate :
             {exe.parent_path() / "fonts",
              exe.parent_path().parent_path() / "share" / "skyreach" / "fonts"}) {
            // Only the regular font is looked for; a folder without the bold one is still chosen,
            // and Open then reports the missing file.
            if (std::filesystem::exists(candidate / FontAtlas::kRegularFile, ec)) {
                return candidate.string();
            }
        }
    }
    return SKYREACH_FONT_DIR;
}

} // namespace platform
