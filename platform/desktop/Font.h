#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace hm {

// One rasterised glyph at one pixel size, placed in the font's atlas.
struct Glyph {
    int width = 0, height = 0;       // bitmap size, px
    int bearingX = 0, bearingY = 0;  // from the pen position to the bitmap's left and top edges, px (y up)
    float advance = 0;               // px to the next pen position
    Vec2 uvMin{0}, uvMax{0};         // in the atlas, 0..1
};

// Text from a TrueType face through FreeType. Glyphs are rasterised on demand at the sizes asked
// for and packed into one 8-bit coverage atlas. The atlas lives in the renderer's texture only:
// each new glyph is handed over once as a patch, so no copy of the whole atlas is kept here.
// Any script the face covers works (DejaVu Sans: Latin, Greek, Cyrillic and more).
class Font {
  public:
    // Where Debian keeps the interface face, for when fontconfig has no answer.
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The interface face's file as fontconfig finds it (DejaVu Sans, or its closest match).
    static std::string interfaceFacePath();

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool load(const std::string& path, std::string& error);
    bool loaded() const { return face_ != nullptr; }

    // The glyph of a code point at a pixel size, rasterised now if it is new; a code point the
    // face lacks gives its replacement glyph. Null when the atlas is full (reset() makes room).
    const Glyph* glyph(char32_t codePoint, int pixelSize);
    bool covers(char32_t codePoint) const;
    float lineHeight(int pixelSize) const;  // px between baselines
    float ascender(int pixelSize) const;    // px from the baseline up to the top of tall letters
    // Width of one line of UTF-8 text, px.
    float measure(std::string_view utf8, int pixelSize);

    // Pre-rasterises ranges of code points at a size (startup: no hitch on a first menu).
    void prebake(char32_t first, char32_t last, int pixelSize);
    // Forgets every glyph (when the atlas is full); the renderer calls it between frames.
    void reset();
    bool atlasFull() const { return full_; }

    int atlasSize() const { return kAtlasSize; }
    // A glyph's place in the atlas with a clear pixel round it (the space packing leaves between
    // glyphs, which filtering reads), so a texture that held anything before shows it right.
    struct Patch {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<uint8_t> pixels;  // width * height coverage, rows from the top
    };
    // Counts changes of the atlas, so the renderer knows when to upload it again.
    uint64_t atlasVersion() const { return version_; }
    // The glyphs placed since the last call, in the order they were placed.
    std::vector<Patch> takePatches() { return std::exchange(patches_, {}); }

    // The next code point of UTF-8 text at index (which moves past it); malformed bytes give U+FFFD.
    static char32_t decodeUtf8(std::string_view text, size_t& index);

  private:
    static constexpr int kAtlasSize = 1024;
    bool setSize(int pixelSize) const;

    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    mutable int currentSize_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<Patch> patches_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    bool full_ = false;
    uint64_t version_ = 0;
};

}  // namespace hm
