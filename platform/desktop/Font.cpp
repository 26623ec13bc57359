/*
 * Rasterises glyphs with FreeType on demand and packs them into one square atlas. load() must
 * succeed first; glyph() then returns a cached entry or draws a new one, queues its pixels as a
 * patch and raises the version. measure() and prebake() go through glyph(), so they fill the atlas
 * as well. The face has one current size at a time, which setSize() switches when needed.
 */
#include "platform/desktop/Font.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace hm {

namespace {
FT_Face asFace(void* f) {
    return static_cast<FT_Face>(f);
}
// The size fills the upper 32 bits and the code point the lower, so the same character at two
// sizes has two entries.
uint64_t keyOf(char32_t codePoint, int pixelSize) {
    return (uint64_t(pixelSize) << 32) | uint64_t(codePoint);
}
}  // namespace

Font::Font() = default;

// The face goes first: closing the library also frees its faces, and the face would then be
// released twice.
Font::~Font() {
    if (face_) FT_Done_Face(asFace(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Asks fontconfig for the installed file and keeps the default path if any step fails.
std::string Font::interfaceFacePath() {
    std::string path = kDefaultPath;
#ifdef __EMSCRIPTEN__
    // The page's data package holds the face at its usual place; a browser has no font catalogue.
    return path;
#else
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return path;
    // Book weight: a bare family name may match the bold or the condensed face first.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
    if (pattern) {
        // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            // The file name belongs to the match, so it is copied into path before the match is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
#endif
}

bool Font::load(const std::string& path, std::string& error) {
    if (!library_) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            error = "FreeType could not start";
            return false;
        }
        library_ = library;
    }
    // The new face is opened before the old one is released, so a failed load leaves the current
    // font working.
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) {
        error = "cannot read the font " + path;
        return false;
    }
    if (face_) FT_Done_Face(asFace(face_));
    face_ = face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // The new face has no size yet; a remembered one would make setSize() skip setting it.
    currentSize_ = 0;
    reset();
    return true;
}

bool Font::setSize(int pixelSize) const {
    if (!face_) return false;
    if (currentSize_ == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(asFace(face_), 0, FT_UInt(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

bool Font::covers(char32_t codePoint) const {
    return face_ && FT_Get_Char_Index(asFace(face_), FT_ULong(codePoint)) != 0;
}

float Font::lineHeight(int pixelSize) const {
    if (!setSize(pixelSize)) return float(pixelSize);
    // FreeType's metrics are in 64ths of a pixel: 1216 means 19 pixels.
    return float(asFace(face_)->size->metrics.height) / 64.0f;
}

float Font::ascender(int pixelSize) const {
    if (!setSize(pixelSize)) return float(pixelSize) * 0.8f;
    return float(asFace(face_)->size->metrics.ascender) / 64.0f;
}

const Glyph* Font::glyph(char32_t codePoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 256);
    uint64_t key = keyOf(codePoint, pixelSize);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    if (!setSize(pixelSize)) return nullptr;
    FT_Face face = asFace(face_);
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codePoint));
    // A character the face lacks is drawn as the replacement character. If that is missing too,
    // index 0 gives the face's own missing-glyph shape.
    if (index == 0) index = FT_Get_Char_Index(face, 0xFFFD);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    Glyph g;
    g.width = int(bitmap.width);
    g.height = int(bitmap.rows);
    g.bearingX = face->glyph->bitmap_left;
    g.bearingY = face->glyph->bitmap_top;
    g.advance = float(face->glyph->advance.x) / 64.0f;
    // A blank such as a space has an advance but no pixels; it is cached without using the atlas.
    if (g.width > 0 && g.height > 0) {
        // Shelf packing with a pixel of space round each glyph, so filtering never bleeds.
        if (shelfX_ + g.width + 1 > kAtlasSize) {
            shelfX_ = 1;
            shelfY_ += shelfHeight_ + 1;
            shelfHeight_ = 0;
        }
        if (g.width + 2 > kAtlasSize || shelfY_ + g.height + 1 > kAtlasSize) {
            // Nothing is cached for a glyph that doesn't fit, so a later call tries it again.
            // reset() clears the flag.
            full_ = true;
            return nullptr;
        }
        // The patch includes the empty border: a 10 by 12 glyph makes a 12 by 14 patch whose first
        // glyph pixel is at index 13.
        Patch patch{shelfX_ - 1, shelfY_ - 1, g.width + 2, g.height + 2, {}};
        patch.pixels.assign(size_t(patch.width) * size_t(patch.height), 0);
        // Rows are copied one by one because the bitmap's pitch can differ from its width.
        for (int row = 0; row < g.height; ++row)
            std::memcpy(&patch.pixels[size_t(row + 1) * size_t(patch.width) + 1],
                        bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, size_t(g.width));
        patches_.push_back(std::move(patch));
        g.uvMin = Vec2(float(shelfX_), float(shelfY_)) / float(kAtlasSize);
        g.uvMax = Vec2(float(shelfX_ + g.width), float(shelfY_ + g.height)) / float(kAtlasSize);
        // From x = 1, a glyph 10 wide fills columns 1 to 10, column 11 stays empty and the next
        // starts at 12.
        shelfX_ += g.width + 1;
        shelfHeight_ = std::max(shelfHeight_, g.height);
        ++version_;
    }
    return &glyphs_.emplace(key, g).first->second;
}

// Measures up to the first line break. A glyph that can't be had adds no width.
float Font::measure(std::string_view utf8, int pixelSize) {
    float width = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = decodeUtf8(utf8, i);
        if (c == U'\n') break;
        if (const Glyph* g = glyph(c, pixelSize)) width += g->advance;
    }
    return width;
}

// Covers last as well. Uncovered characters are skipped, since each would store its own copy of
// the replacement glyph.
void Font::prebake(char32_t first, char32_t last, int pixelSize) {
    for (char32_t c = first; c <= last; ++c)
        if (covers(c)) glyph(c, pixelSize);
}

void Font::reset() {
    glyphs_.clear();
    patches_.clear();
    // Starting at 1 leaves room for the border, so the first patch begins at 0.
    shelfX_ = shelfY_ = 1;
    shelfHeight_ = 0;
    full_ = false;
    // Raised, not set back to zero, so an atlas copy made before the reset can't pass for current.
    ++version_;
}

// Moves index on by at least one byte even on bad input, so loops over a text come to an end.
char32_t Font::decodeUtf8(std::string_view text, size_t& index) {
    // Bytes past the end read as 0, which is no continuation byte, so a sequence cut short ends as
    // an error.
    auto byte = [&](size_t at) { return at < text.size() ? uint8_t(text[at]) : uint8_t(0); };
    uint8_t lead = byte(index);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0) {
        ++index;
        return 0xFFFD;
    }
    // The shift keeps the lead byte's payload bits. For E2 82 AC the mask is 0x0F, and c goes from
    // 0x2 to 0x82 to 0x20AC, the euro sign.
    char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (int k = 1; k < length; ++k) {
        uint8_t next = byte(index + size_t(k));
        if ((next & 0xC0) != 0x80) {
            // Stops at the offending byte so it is decoded by itself next: E2 41 gives the
            // replacement character, then "A".
            index += size_t(k);
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    index += size_t(length);
    // Overlong forms, surrogates and values past Unicode are not text.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is therefore refused. The whole
    // sequence has been consumed by then.
    if (c < kMinimum[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
    return c;
}

}  // namespace hm
