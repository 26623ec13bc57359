#include "platform/desktop/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/Font.h"
#include "platform/desktop/GlShaders.h"

namespace hm {

namespace {
constexpr size_t kMaxQuads = 8192;
enum Kind { kPanel = 0, kPicture = 1, kGlyph = 2, kDisc = 3, kRing = 4, kRadial = 5 };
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
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxQuads * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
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
    vertices_.reserve(kMaxQuads * 4);
    return true;
}

void UiPainter::begin(int screenWidth, int screenHeight) {
    screenWidth_ = std::max(1, screenWidth);
    screenHeight_ = std::max(1, screenHeight);
    drawCalls_ = 0;
    vertices_.clear();
    batchTexture_ = 0;
}

void UiPainter::end() {
    flush();
}

void UiPainter::uploadFontAtlas(Font& font) {
    if (uploadedFont_ == &font && fontVersion_ == font.atlasVersion()) return;
    int first = 0, end = 0;
    font.takeChangedRows(first, end);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int size = font.atlasSize();
    if (uploadedFont_ != &font) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.atlasPixels().data());
    } else if (end > first) {
        // Only the shelves that took new glyphs.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, size, end - first, GL_RED, GL_UNSIGNED_BYTE,
                        font.atlasPixels().data() + size_t(first) * size_t(size));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    uploadedFont_ = &font;
    fontVersion_ = font.atlasVersion();
}

void UiPainter::flush() {
    if (vertices_.empty()) return;
    if (batchTexture_ == fontTexture_ && pendingFont_) uploadFontAtlas(*pendingFont_);
    program_.use();
    glUniform2f(screenLocation_, float(screenWidth_), float(screenHeight_));
    glUniform1i(textureLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : whiteTexture_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Orphan the old storage so the driver need not wait for the previous batch.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxQuads * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data());
    glDrawElements(GL_TRIANGLES, GLsizei(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
    ++drawCalls_;
    vertices_.clear();
    batchTexture_ = 0;
}

void UiPainter::quad(const PixelRect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color,
                     const Vec4& shape) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    // Panels, discs and rings ignore the texture, so they join whatever batch is open; a textured
    // quad starts a new batch only when its texture differs.
    if (vertices_.size() + 4 > kMaxQuads * 4) flush();
    if (texture != 0) {
        if (batchTexture_ != 0 && batchTexture_ != texture) flush();
        batchTexture_ = texture;
    }
    const Vec2 half(r.width * 0.5f, r.height * 0.5f);
    const Vec2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const Vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    const Vec2 centre(r.x + half.x, r.y + half.y);
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i], uvs[i], color, shape, Vec4(corners[i] - centre, half)});
}

void UiPainter::panel(const PixelRect& r, const Vec4& color, float cornerRadius, float border) {
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kPanel, cornerRadius, border, 1));
}

void UiPainter::radialPanel(const PixelRect& r, const Vec4& color, float fill, float cornerRadius) {
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kRadial, cornerRadius, 0, std::clamp(fill, 0.0f, 1.0f)));
}

void UiPainter::disc(const PixelRect& r, const Vec4& color) {
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kDisc, 0, 0, 1));
}

void UiPainter::ring(const PixelRect& r, const Vec4& color, float width) {
    quad(r, 0, Vec2(0), Vec2(1), color, Vec4(kRing, 0, width, 1));
}

void UiPainter::picture(const PixelRect& r, GLuint texture, const Vec2& uvTopLeft, const Vec2& uvBottomRight,
                        const Vec4& color) {
    quad(r, texture ? texture : whiteTexture_, uvTopLeft, uvBottomRight, color, Vec4(kPicture, 0, 0, 1));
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
            quad(r, fontTexture_, g->uvMin, g->uvMax, color, Vec4(kGlyph, 0, 0, 1));
        }
        x += g->advance;
    }
    return x;
}

void UiPainter::textBox(Font& font, std::string_view utf8, const PixelRect& r, int pixelSize,
                        const Vec4& color, int horizontal, int vertical, bool wrap) {
    if (utf8.empty() || pixelSize <= 0) return;
    lines_.clear();
    const float space = [&] {
        const Glyph* g = font.glyph(U' ', pixelSize);
        return g ? g->advance : pixelSize * 0.3f;
    }();
    // Break into lines: at '\n', and between words when a line would pass the width.
    size_t lineBegin = 0, lastBreak = std::string_view::npos;
    float width = 0, widthAtBreak = 0;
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
        if (wrap && width + advance > r.width && c != U' ' && lastBreak != std::string_view::npos) {
            lines_.push_back({lineBegin, lastBreak, widthAtBreak});
            lineBegin = lastBreak + 1;
            width -= widthAtBreak + space;
            lastBreak = std::string_view::npos;
        }
        width += advance;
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
