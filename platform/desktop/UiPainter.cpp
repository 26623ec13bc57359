#include "platform/desktop/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/Font.h"
#include "platform/desktop/GlShaders.h"

namespace hm {

namespace {
constexpr size_t kMaxQuads = 8192;
// What a quad takes from its texture (the shape's x): nothing, its colour, or glyph coverage.
constexpr float kUntextured = 0, kPicture = 1, kGlyph = 2;
constexpr float kWholeSweep = 5;    // a sweep past the pseudo-angle's largest value, 4
constexpr float kNoOutline = 1e4f;  // half size of pictures and glyphs: no edge of their own

// The pseudo-angle of the shader's sweep for a share of a full turn: it grows with the angle,
// so comparing pseudo-angles cuts exactly where comparing angles would.
float sweepFor(float fill) {
    if (fill >= 1) return kWholeSweep;
    if (fill <= 0) return -1;
    const float angle = fill * 6.2831853f;
    const float x = std::sin(angle), y = -std::cos(angle);  // y down, as the quad's local positions
    const float r = x / std::max(std::abs(x) + std::abs(y), 1e-4f);
    return y <= 0 ? (x >= 0 ? r : 4 + r) : 2 - r;
}
}  // namespace

UiPainter::~UiPainter() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    GLuint buffers[2] = {vertexBuffer_, indexBuffer_};
    glDeleteBuffers(2, buffers);
    GLuint textures[2] = {whiteTexture_, fontTexture_};
    glDeleteTextures(2, textures);
}

bool UiPainter::initialize(std::string& error) {
    if (!program_.build(shaders::kUiVertex, shaders::kUiFragment, error)) return false;
    screenLocation_ = program_.uniform("uScreen");
    textureLocation_ = program_.uniform("uTexture");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindVertexArray(vao_);
    // The vertex buffer gets its storage each frame, at the frame's own size (see drawAll).
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, local)));
    std::vector<uint16_t> indices;
    indices.reserve(kMaxQuads * 6);
    for (size_t q = 0; q < kMaxQuads && q * 4 + 3 <= 0xFFFF; ++q) {
        auto b = uint16_t(q * 4);
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)})
            indices.push_back(i);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void UiPainter::begin(int screenWidth, int screenHeight) {
    screenWidth_ = std::max(1, screenWidth);
    screenHeight_ = std::max(1, screenHeight);
    drawCalls_ = 0;
    vertices_.clear();
    batches_.clear();
    batchStart_ = 0;
    batchTexture_ = 0;
}

void UiPainter::end() {
    drawAll();
}

void UiPainter::uploadFontAtlas(Font& font) {
    if (uploadedFont_ == &font && fontVersion_ == font.atlasVersion()) return;
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (uploadedFont_ != &font) {
        // Left undefined: only the glyphs' patches are ever read, and the driver need not hold
        // pages for the empty part.
        const int size = font.atlasSize();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    }
    for (const Font::Patch& p : font.takePatches())
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, GL_RED, GL_UNSIGNED_BYTE,
                        p.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    uploadedFont_ = &font;
    fontVersion_ = font.atlasVersion();
}

void UiPainter::drawAll() {
    closeBatch();
    if (batches_.empty()) return;
    // The frame's quads go up in one upload and then draw batch by batch: writing into a buffer
    // that an earlier draw of the same frame still uses would make the software rasteriser finish
    // the whole frame before the write.
    if (pendingFont_) uploadFontAtlas(*pendingFont_);
    program_.use();
    glUniform2f(screenLocation_, float(screenWidth_), float(screenHeight_));
    glUniform1i(textureLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture_);
        // The shared index list numbers quads from the buffer's start, so a batch starts at its
        // first quad's indices.
        glDrawElements(GL_TRIANGLES, GLsizei(b.quads * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(uint16_t)));
        ++drawCalls_;
    }
    glBindVertexArray(0);
    vertices_.clear();
    batches_.clear();
    batchStart_ = 0;
    batchTexture_ = 0;
}

void UiPainter::closeBatch() {
    const size_t quads = vertices_.size() / 4;
    if (quads > batchStart_) batches_.push_back({batchTexture_, batchStart_, quads - batchStart_});
    batchStart_ = quads;
    batchTexture_ = 0;
}

void UiPainter::quad(const PixelRect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color,
                     const Vec4& shape, Vec2 outline) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    // Panels, discs and rings ignore the texture, so they join whatever batch is open; a textured
    // quad starts a new batch only when its texture differs.
    if (vertices_.size() + 4 > kMaxQuads * 4) drawAll();
    if (texture != 0) {
        if (batchTexture_ != 0 && batchTexture_ != texture) closeBatch();
        batchTexture_ = texture;
    }
    const Vec2 half(r.width * 0.5f, r.height * 0.5f);
    const Vec2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const Vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    const Vec2 centre(r.x + half.x, r.y + half.y);
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i], uvs[i], color, shape, Vec4(corners[i] - centre, outline)});
}

void UiPainter::panel(const PixelRect& r, const Vec4& color, float cornerRadius, float border) {
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kUntextured, cornerRadius, border, kWholeSweep),
         Vec2(r.width, r.height) * 0.5f);
}

void UiPainter::radialPanel(const PixelRect& r, const Vec4& color, float fill, float cornerRadius) {
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kUntextured, cornerRadius, 0, sweepFor(fill)),
         Vec2(r.width, r.height) * 0.5f);
}

void UiPainter::disc(const PixelRect& r, const Vec4& color) {
    // The circle inside the rectangle: a square rounded all the way.
    const float radius = std::min(r.width, r.height) * 0.5f;
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kUntextured, radius, 0, kWholeSweep), Vec2(radius));
}

void UiPainter::ring(const PixelRect& r, const Vec4& color, float width) {
    const float radius = std::min(r.width, r.height) * 0.5f;
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kUntextured, radius, -std::max(width, 1.0f), kWholeSweep),
         Vec2(radius));
}

void UiPainter::picture(const PixelRect& r, GLuint texture, const Vec2& uvTopLeft, const Vec2& uvBottomRight,
                        const Vec4& color) {
    quad(r, texture ? texture : whiteTexture_, uvTopLeft, uvBottomRight, color,
         Vec4(kPicture, 0, 0, kWholeSweep), Vec2(kNoOutline));
}

float UiPainter::text(Font& font, std::string_view utf8, Vec2 pen, int pixelSize, const Vec4& color) {
    pendingFont_ = &font;
    float x = std::round(pen.x);
    const float baseline = std::round(pen.y);
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = Font::decodeUtf8(utf8, i);
        if (c == U'\n') break;
        const Glyph* g = font.glyph(c, pixelSize);
        if (!g) continue;
        if (g->width > 0) {
            PixelRect r{x + float(g->bearingX), baseline - float(g->bearingY), float(g->width),
                        float(g->height)};
            quad(r, fontTexture_, g->uvMin, g->uvMax, color, Vec4(kGlyph, 0, 0, kWholeSweep),
                 Vec2(kNoOutline));
        }
        x += g->advance;
    }
    return x;
}

float UiPainter::layOut(Font& font, std::string_view utf8, float boxWidth, int pixelSize, bool wrap) {
    lines_.clear();
    const float space = [&] {
        const Glyph* g = font.glyph(U' ', pixelSize);
        return g ? g->advance : pixelSize * 0.3f;
    }();
    // Break into lines: at '\n', and between words when a line would pass the width.
    size_t lineBegin = 0, lastBreak = std::string_view::npos;
    float width = 0, widthAtBreak = 0, widest = 0;
    for (size_t i = 0; i <= utf8.size();) {
        if (i == utf8.size()) {
            lines_.push_back({lineBegin, i, width});
            break;
        }
        size_t at = i;
        char32_t c = Font::decodeUtf8(utf8, i);
        if (c == U'\n') {
            lines_.push_back({lineBegin, at, width});
            lineBegin = i;
            width = 0;
            lastBreak = std::string_view::npos;
            continue;
        }
        const Glyph* g = c == U' ' ? nullptr : font.glyph(c, pixelSize);
        float advance = c == U' ' ? space : (g ? g->advance : 0);
        if (c == U' ') {
            lastBreak = at;
            widthAtBreak = width;
        }
        if (wrap && width + advance > boxWidth && c != U' ' && lastBreak != std::string_view::npos) {
            lines_.push_back({lineBegin, lastBreak, widthAtBreak});
            lineBegin = lastBreak + 1;
            width -= widthAtBreak + space;
            lastBreak = std::string_view::npos;
        }
        width += advance;
    }
    for (const Line& line : lines_) widest = std::max(widest, line.width);
    return widest;
}

void UiPainter::textBox(Font& font, std::string_view utf8, const PixelRect& r, int pixelSize,
                        const Vec4& color, int horizontal, int vertical, bool wrap) {
    if (utf8.empty() || pixelSize <= 0) return;
    // A text too long for its box (a translation longer than the words the box was made for)
    // is set a few steps smaller until it fits, down to two thirds of its size: a word wider
    // than the box, or lines that run past its foot. (One line may stand taller than its box, as
    // a label's text often does.)
    const int smallest = std::max(6, pixelSize * 2 / 3);
    float widest = layOut(font, utf8, r.width, pixelSize, wrap);
    auto overflows = [&] {
        return widest > r.width + 0.5f ||
               (lines_.size() > 1 && font.lineHeight(pixelSize) * float(lines_.size()) > r.height + 0.5f);
    };
    while (pixelSize > smallest && overflows()) {
        pixelSize = std::max(smallest, pixelSize * 11 / 12);
        widest = layOut(font, utf8, r.width, pixelSize, wrap);
    }
    const float lineHeight = font.lineHeight(pixelSize);
    const float ascender = font.ascender(pixelSize);
    const float total = lineHeight * float(lines_.size());
    float top = vertical > 0 ? r.y : vertical < 0 ? r.y + r.height - total : r.y + (r.height - total) * 0.5f;
    // Centre the ink of the line box: the ascender sits a little above the cap height.
    float baseline = top + ascender + (lineHeight - ascender) * 0.25f - (lineHeight - pixelSize) * 0.25f;
    for (const Line& line : lines_) {
        float x = horizontal < 0   ? r.x
                  : horizontal > 0 ? r.x + r.width - line.width
                                   : r.x + (r.width - line.width) * 0.5f;
        text(font, utf8.substr(line.begin, line.end - line.begin), {x, baseline}, pixelSize, color);
        baseline += lineHeight;
    }
}

}  // namespace hm
