#include "platform/desktop/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/desktop/Font.h"
#include "platform/desktop/GlShaders.h"

namespace hm {

namespace {
constexpr size_t kMaxQuads = 8192;
// What a quad takes from its texture (the shape's x): nothing, its colour, or glyph coverage.
constexpr float kUntextured = 0, kPicture = 1, kGlyph = 2;
constexpr float kWholeSweep = 5;    // a sweep past the pseudo-angle's largest value, 4
constexpr float kNoOutline = 1e4f;  // half size of pictures and glyphs: no edge of their own
// Changed parts of the layer are drawn again as at most this many rectangles; more are merged.
constexpr size_t kMaxChanges = 6;
// See-through quads one over another that the layer takes; a deeper stack is drawn straight over
// the view (the layer's rounding would differ from it by more than a level).
constexpr int kMaxStack = 3;
// The layer is laid over the window in squares of this size that the interface reaches into.
constexpr int kTile = 16;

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
    GLuint textures[3] = {whiteTexture_, fontTexture_, layerTexture_};
    glDeleteTextures(3, textures);
    if (compositeVao_) glDeleteVertexArrays(1, &compositeVao_);
    if (compositeBuffer_) glDeleteBuffers(1, &compositeBuffer_);
    if (layerFramebuffer_) glDeleteFramebuffers(1, &layerFramebuffer_);
}

bool UiPainter::initialize(std::string& error) {
    if (!program_.build(shaders::kUiVertex, shaders::kUiFragment, error)) return false;
    screenLocation_ = program_.uniform("uScreen");
    textureLocation_ = program_.uniform("uTexture");
    if (!compositeProgram_.build(shaders::kUiCompositeVertex, shaders::kUiCompositeFragment, error))
        return false;
    layerLocation_ = compositeProgram_.uniform("uLayer");
    compositeScreenLocation_ = compositeProgram_.uniform("uScreen");
    glGenVertexArrays(1, &compositeVao_);
    glGenBuffers(1, &compositeBuffer_);
    glBindVertexArray(compositeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, compositeBuffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, GLsizei(sizeof(Vec2)), nullptr);
    glBindVertexArray(0);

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
    std::swap(vertices_, lastVertices_);
    std::swap(textures_, lastTextures_);
    std::swap(pictures_, lastPictures_);
    vertices_.clear();
    textures_.clear();
    pictures_.clear();
}

void UiPainter::end() {
    quadCount_ = vertices_.size() / 4;
    redrawnPixels_ = 0;
    // New glyphs go up whether or not anything is drawn: the atlas must hold every glyph the
    // layer may draw again later.
    if (pendingFont_) uploadFontAtlas(*pendingFont_);
    // Many see-through quads over one another (a gradient made of bands) are blended exactly only
    // over the view itself, in its own rounding, step by step.
    if (!sameAsLastFrame()) direct_ = deepStack();
    if (direct_) {
        layerValid_ = false;
        return;
    }
    changes_.clear();
    if (!sizeLayer() || !layerValid_)
        changes_.push_back({0, 0, layerWidth_, layerHeight_});
    else
        findChanges();
    if (!changes_.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
        glViewport(0, 0, layerWidth_, layerHeight_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        // The layer holds colour already multiplied by its coverage: laid over the view it gives
        // what drawing each quad over the view would.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const Box& box : changes_) redraw(box, true);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        coverTiles();
    }
    layerValid_ = true;
}

void UiPainter::warmUp(Font& font, GLuint picture) {
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    begin(8, 8);
    panel({1, 1, 5, 5}, Vec4(0.5f, 0.5f, 0.5f, 0.5f), 2, 1);
    this->picture({2, 2, 4, 4}, picture, Vec2(0, 1), Vec2(1, 0));
    text(font, "a", {1, 7}, 12, Vec4(1));
    end();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    glViewport(0, 0, 8, 8);
    composite();
    drawOver();
    // The first real frame draws its layer whole, at its own size.
    invalidate();
}

void UiPainter::drawOver() {
    if (quadCount_ == 0) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    redraw({0, 0, screenWidth_, screenHeight_}, false);
    glDisable(GL_BLEND);
}

bool UiPainter::sameAsLastFrame() const {
    if (lastVertices_.size() != vertices_.size() || textures_ != lastTextures_) return false;
    return vertices_.empty() ||
           std::memcmp(vertices_.data(), lastVertices_.data(), vertices_.size() * sizeof(Vertex)) == 0;
}

bool UiPainter::deepStack() const {
    std::vector<size_t> seeThrough;
    for (size_t i = 0; i < quadCount_; ++i)
        if (vertices_[i * 4].color.a < 0.999f) seeThrough.push_back(i);
    auto overlap = [&](size_t a, size_t b) {
        const Vertex *p = &vertices_[a * 4], *q = &vertices_[b * 4];
        return p[0].position.x < q[2].position.x && q[0].position.x < p[2].position.x &&
               p[0].position.y < q[2].position.y && q[0].position.y < p[2].position.y;
    };
    // Rectangles that overlap pairwise share a point, so the quads over a point in both i and j
    // are i, j and some of those that overlap both: a caption's panel under its words is two deep,
    // bands that all overlap one another as deep as they are many.
    std::vector<size_t> near;
    for (size_t i : seeThrough) {
        near.clear();
        for (size_t j : seeThrough)
            if (j != i && overlap(i, j)) near.push_back(j);
        if (int(near.size()) + 1 <= kMaxStack) continue;
        for (size_t j : near) {
            int depth = 2;
            for (size_t k : near)
                if (k != j && overlap(j, k) && ++depth > kMaxStack) return true;
        }
    }
    return false;
}

bool UiPainter::sizeLayer() {
    if (layerFramebuffer_ && layerWidth_ == screenWidth_ && layerHeight_ == screenHeight_) return true;
    if (!layerTexture_) glGenTextures(1, &layerTexture_);
    if (!layerFramebuffer_) glGenFramebuffers(1, &layerFramebuffer_);
    layerWidth_ = screenWidth_;
    layerHeight_ = screenHeight_;
    glBindTexture(GL_TEXTURE_2D, layerTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layerWidth_, layerHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
    return false;  // new storage: all of it is drawn
}

bool UiPainter::own(GLuint texture) const {
    // The painter's own textures keep a glyph's or a white texel's pixels; any other is a picture
    // the renderer draws again from time to time.
    return texture == 0 || texture == whiteTexture_ || texture == fontTexture_;
}

bool UiPainter::sameQuad(size_t i) const {
    if (textures_[i] != lastTextures_[i] || pictures_[i] != lastPictures_[i]) return false;
    if (!own(textures_[i]) && pictures_[i] == 0) return false;
    return std::memcmp(&vertices_[i * 4], &lastVertices_[i * 4], 4 * sizeof(Vertex)) == 0;
}

UiPainter::Box UiPainter::boxOf(const Vertex* q) const {
    // Corners 0 and 2 are the top left and the bottom right; a pixel of margin for rounding.
    Box b;
    b.x0 = std::max(0, int(std::floor(q[0].position.x)) - 1);
    b.x1 = std::min(layerWidth_, int(std::ceil(q[2].position.x)) + 1);
    b.y0 = std::max(0, layerHeight_ - int(std::ceil(q[2].position.y)) - 1);
    b.y1 = std::min(layerHeight_, layerHeight_ - int(std::floor(q[0].position.y)) + 1);
    return b;
}

void UiPainter::findChanges() {
    // Quad by quad against the last frame's: the same quad with the same texture, holding the
    // same picture, draws the same pixels. A quad that differs marks both where it was and where
    // it is.
    const size_t now = quadCount_, before = lastVertices_.size() / 4;
    for (size_t i = 0; i < std::max(now, before); ++i) {
        if (i < now && i < before && sameQuad(i)) continue;
        if (i < now) addChange(boxOf(&vertices_[i * 4]));
        if (i < before) addChange(boxOf(&lastVertices_[i * 4]));
    }
}

void UiPainter::addChange(Box box) {
    if (box.empty()) return;
    auto merged = [](const Box& a, const Box& b) {
        return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    };
    auto touch = [](const Box& a, const Box& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    };
    // Overlapping rectangles become one (which may then reach others); past the limit, the new
    // one joins the rectangle it grows least.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < changes_.size(); ++i) {
            if (!touch(changes_[i], box)) continue;
            box = merged(changes_[i], box);
            changes_.erase(changes_.begin() + std::ptrdiff_t(i));
            again = true;
            break;
        }
    }
    if (changes_.size() < kMaxChanges) {
        changes_.push_back(box);
        return;
    }
    size_t best = 0;
    int64_t bestGrowth = INT64_MAX;
    for (size_t i = 0; i < changes_.size(); ++i) {
        const int64_t growth = merged(changes_[i], box).area() - changes_[i].area();
        if (growth < bestGrowth) bestGrowth = growth, best = i;
    }
    box = merged(changes_[best], box);
    changes_.erase(changes_.begin() + std::ptrdiff_t(best));
    addChange(box);
}

void UiPainter::redraw(const Box& box, bool clear) {
    if (clear) {
        glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        glClear(GL_COLOR_BUFFER_BIT);
        redrawnPixels_ += box.area();
    }
    // The quads that reach into the box, in order, batched by texture: panels, discs and rings
    // ignore the texture and join whatever batch is open.
    drawing_.clear();
    batches_.clear();
    batchTexture_ = 0;
    for (size_t i = 0; i < quadCount_; ++i) {
        const Vertex* q = &vertices_[i * 4];
        if (clear) {
            const Box b = boxOf(q);
            if (b.x1 <= box.x0 || box.x1 <= b.x0 || b.y1 <= box.y0 || box.y1 <= b.y0) continue;
        }
        if (drawing_.size() / 4 == kMaxQuads) flush();
        const GLuint texture = textures_[i];
        const size_t at = drawing_.size() / 4;
        if (batches_.empty() || (texture != 0 && batchTexture_ != 0 && batchTexture_ != texture))
            batches_.push_back({texture, at, 0});
        if (texture != 0) batchTexture_ = batches_.back().texture = texture;
        ++batches_.back().quads;
        drawing_.insert(drawing_.end(), q, q + 4);
    }
    flush();
}

void UiPainter::flush() {
    if (batches_.empty()) return;
    // The box's quads go up in one upload and then draw batch by batch: writing into a buffer
    // that an earlier draw still uses would make the software rasteriser finish it first.
    program_.use();
    glUniform2f(screenLocation_, float(screenWidth_), float(screenHeight_));
    glUniform1i(textureLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(drawing_.size() * sizeof(Vertex)), drawing_.data(), GL_STREAM_DRAW);
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture_);
        // The shared index list numbers quads from the buffer's start, so a batch starts at its
        // first quad's indices.
        glDrawElements(GL_TRIANGLES, GLsizei(b.quads * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(uint16_t)));
        ++drawCalls_;
    }
    glBindVertexArray(0);
    drawing_.clear();
    batches_.clear();
    batchTexture_ = 0;
}

void UiPainter::coverTiles() {
    const int columns = (layerWidth_ + kTile - 1) / kTile, rows = (layerHeight_ + kTile - 1) / kTile;
    coveredTiles_.assign(size_t(columns) * size_t(rows), 0);
    for (size_t i = 0; i < quadCount_; ++i) {
        const Box b = boxOf(&vertices_[i * 4]);
        if (b.empty()) continue;
        for (int y = b.y0 / kTile; y <= (b.y1 - 1) / kTile; ++y)
            for (int x = b.x0 / kTile; x <= (b.x1 - 1) / kTile; ++x) coveredTiles_[size_t(y * columns + x)] = 1;
    }
    tileVertices_.clear();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns;) {
            if (!coveredTiles_[size_t(y * columns + x)]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < columns && coveredTiles_[size_t(y * columns + x)]) ++x;
            const float x0 = float(first * kTile), x1 = float(std::min(x * kTile, layerWidth_));
            const float y0 = float(y * kTile), y1 = float(std::min((y + 1) * kTile, layerHeight_));
            for (Vec2 v : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y0), Vec2(x1, y1), Vec2(x0, y1)})
                tileVertices_.push_back(v);
        }
    glBindBuffer(GL_ARRAY_BUFFER, compositeBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(tileVertices_.size() * sizeof(Vec2)), tileVertices_.data(),
                 GL_STREAM_DRAW);
}

void UiPainter::composite() {
    if (tileVertices_.empty()) return;
    compositeProgram_.use();
    glUniform2f(compositeScreenLocation_, float(layerWidth_), float(layerHeight_));
    glUniform1i(layerLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layerTexture_);
    // The layer's colour is already multiplied by its coverage.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(compositeVao_);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(tileVertices_.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++drawCalls_;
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

void UiPainter::quad(const PixelRect& r, GLuint texture, Vec2 uv0, Vec2 uv1, const Vec4& color,
                     const Vec4& shape, Vec2 outline) {
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    textures_.push_back(texture);
    pictures_.push_back(own(texture) || !versions_ ? 0 : versions_(texture));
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
