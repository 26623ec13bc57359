#pragma once
#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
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
// text from the font atlas. Colours are display values (already sRGB), alpha-blended.
//
// The interface goes into a layer of the screen's size, kept from frame to frame: end() compares
// the frame's quads with the last frame's and draws again only the part of the layer where they
// differ (in one upload and as few draw calls as the textures allow), and composite() lays the
// layer over what the window shows, only on the tiles the interface reaches into. Most frames change a few small things or nothing, and
// drawing the layer costs about what the whole interface would. A picture of a texture that is
// not the painter's own is drawn again whenever the texture's version (see setPictureVersions)
// moves on, and every frame when it has none: its pixels change under the same texture.
class UiPainter {
  public:
    UiPainter() = default;
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    bool initialize(std::string& error);
    // What a texture holds: the same number, the same pixels; 0 when the owner does not know.
    using PictureVersion = std::function<uint64_t(GLuint texture)>;
    void setPictureVersions(PictureVersion versions) { versions_ = std::move(versions); }

    void begin(int screenWidth, int screenHeight);
    // Brings the layer up to date. May leave the layer's framebuffer bound.
    void end();
    // Whether this frame's interface goes through the layer: it draws something, and no more than
    // three see-through quads lie over one point (see end()).
    bool layered() const { return quadCount_ > 0 && !direct_; }
    // The layer over the bound framebuffer (the screen's size), where it holds anything.
    void composite();
    // When not layered: the frame's quads straight over the bound framebuffer.
    void drawOver();
    // The next end() draws the whole layer again (the font's atlas was laid out anew).
    void invalidate() { layerValid_ = false; }
    // Draws a few pixels of each of its passes into the bound framebuffer (a panel, a glyph and
    // a picture of this texture, through a small layer and straight over), so that the GL builds
    // what it needs for them before the first frame instead of in it.
    void warmUp(Font& font, GLuint picture);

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
    // Pixels of the layer drawn again by the last end(), for tests and figures.
    int64_t redrawnPixels() const { return redrawnPixels_; }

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
    // A rectangle of the layer in GL's rows (from the bottom), ends exclusive.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
    };
    void quad(const PixelRect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color, const Vec4& shape,
              Vec2 outline);
    bool sizeLayer();
    bool own(GLuint texture) const;
    // The same quad draws the same pixels as last frame.
    bool sameQuad(size_t i) const;
    // The parts of the layer where this frame's quads differ from the last frame's.
    void findChanges();
    bool sameAsLastFrame() const;
    bool deepStack() const;
    void addChange(Box box);
    Box boxOf(const Vertex* quad) const;
    // Clears the box in the layer and draws this frame's quads that reach into it; without
    // clearing, draws them all.
    void redraw(const Box& box, bool clear);
    void flush();
    void coverTiles();
    // Breaks text into lines_ for a box this wide; returns the widest line's width.
    float layOut(Font& font, std::string_view utf8, float boxWidth, int pixelSize, bool wrap);
    void uploadFontAtlas(Font& font);

    GlProgram program_;
    GLint screenLocation_ = -1, textureLocation_ = -1;
    GLuint vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, whiteTexture_ = 0, fontTexture_ = 0;
    uint64_t fontVersion_ = ~0ull;
    const Font* uploadedFont_ = nullptr;
    Font* pendingFont_ = nullptr;
    std::vector<Vertex> vertices_, lastVertices_;
    std::vector<GLuint> textures_, lastTextures_;  // each quad's
    std::vector<uint64_t> pictures_, lastPictures_;  // each quad's texture version (0 for the painter's own)
    PictureVersion versions_;
    std::vector<Batch> batches_;
    size_t quadCount_ = 0;
    GlProgram compositeProgram_;
    GLint layerLocation_ = -1, compositeScreenLocation_ = -1;
    GLuint compositeVao_ = 0, compositeBuffer_ = 0, layerTexture_ = 0, layerFramebuffer_ = 0;
    std::vector<uint8_t> coveredTiles_;
    std::vector<Vec2> tileVertices_;  // runs of covered tiles, two triangles each, in GL's pixels
    int layerWidth_ = 0, layerHeight_ = 0;
    bool layerValid_ = false, direct_ = false;
    int64_t redrawnPixels_ = 0;
    std::vector<Vertex> drawing_;  // the quads of one redraw, as uploaded
    std::vector<Box> changes_;
    GLuint batchTexture_ = 0;  // of the open batch, the last in batches_
    int screenWidth_ = 1, screenHeight_ = 1;
    int drawCalls_ = 0;
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines_;
};

}  // namespace hm
