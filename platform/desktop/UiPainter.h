#pragma once
#include <GLES3/gl3.h>

#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/desktop/GlProgram.h"

namespace hm {

class Font;

// A rectangle in drawable pixels, from the top-left corner, y down.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Draws the interface: rounded panels with borders, discs and rings, pictures from textures and
// text from the font atlas. Everything between begin() and end() goes out at end(), in one upload
// and as few draw calls as the textures allow. Colours are display values (already sRGB),
// alpha-blended.
class UiPainter {
  public:
    UiPainter() = default;
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    bool initialize(std::string& error);

    void begin(int screenWidth, int screenHeight);
    void end();

    void panel(const PixelRect& r, const Vec4& color, float cornerRadius = 0, float border = 0);
    // A panel filled clockwise from twelve o'clock by fill (0..1).
    void radialPanel(const PixelRect& r, const Vec4& color, float fill, float cornerRadius = 0);
    void disc(const PixelRect& r, const Vec4& color);
    void ring(const PixelRect& r, const Vec4& color, float width);
    // Part of a texture; uv (0,0) is the texture's first row.
    void picture(const PixelRect& r, GLuint texture, const Vec2& uvTopLeft, const Vec2& uvBottomRight,
                 const Vec4& color = Vec4(1));

    // One line of text with its baseline starting at pen (px); returns the pen's end x.
    float text(Font& font, std::string_view utf8, Vec2 pen, int pixelSize, const Vec4& color);
    // Text laid out in a rectangle: lines broken at '\n' and, when wrap is on, between words to
    // fit the width. horizontal and vertical are -1, 0, 1 (left/centre/right, bottom/middle/top).
    // A text that does not fit at pixelSize is set smaller, to two thirds of it at the least.
    void textBox(Font& font, std::string_view utf8, const PixelRect& r, int pixelSize, const Vec4& color,
                 int horizontal, int vertical, bool wrap = true);

    int drawCalls() const { return drawCalls_; }  // since begin()

  private:
    struct Vertex {
        Vec2 position;
        Vec2 uv;
        Vec4 color;
        Vec4 shape;  // texture use, corner radius, border (below 0: a ring's width), sweep
        Vec4 local;  // from the rectangle's centre, half size of the outline
    };
    // A run of quads drawn with one texture (0: none of its own, the white one).
    struct Batch {
        GLuint texture;
        size_t firstQuad, quads;
    };
    void quad(const PixelRect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color, const Vec4& shape,
              Vec2 outline);
    void closeBatch();
    // Breaks text into lines_ for a box this wide; returns the widest line's width.
    float layOut(Font& font, std::string_view utf8, float boxWidth, int pixelSize, bool wrap);
    void drawAll();
    void uploadFontAtlas(Font& font);

    GlProgram program_;
    GLint screenLocation_ = -1, textureLocation_ = -1;
    GLuint vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, whiteTexture_ = 0, fontTexture_ = 0;
    uint64_t fontVersion_ = ~0ull;
    const Font* uploadedFont_ = nullptr;
    Font* pendingFont_ = nullptr;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    size_t batchStart_ = 0;  // first quad of the open batch
    GLuint batchTexture_ = 0;
    int screenWidth_ = 1, screenHeight_ = 1;
    int drawCalls_ = 0;
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines_;
};

}  // namespace hm
