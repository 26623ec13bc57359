#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/Font.h"
#include "platform/render/Camera.h"
#include "platform/render/DemoRoom.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/WidgetInput.h"
#include "tests/desktop/DesktopFixture.h"

namespace hm {
namespace {

using testing_desktop::DesktopTest;

// The pixels of a picture inside a rectangle.
Picture crop(const Picture& p, const Rect& r) {
    Picture out;
    int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
    int x1 = std::min(p.width, int(r.x + r.width)), y1 = std::min(p.height, int(r.y + r.height));
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    out.rgba.reserve(size_t(out.width) * size_t(out.height) * 4);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.rgba.insert(out.rgba.end(), p.pixel(x, y), p.pixel(x, y) + 4);
    return out;
}

// Pixels clearly brighter than the dark background: the ink of text.
int inkPixels(const Picture& p) {
    int count = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        if (p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2] > 300) ++count;
    return count;
}

class InterfaceRender : public DesktopTest {
  protected:
    // A canvas whose units are the window's pixels, so rectangles are easy to reason about.
    Object* canvas(Scene& s) {
        Object* root = s.createObject("Canvas");
        auto* c = root->addComponent<Canvas>();
        c->referenceResolution = {float(window.pixelWidth()), float(window.pixelHeight())};
        return root;
    }
    template <class T>
    T* widget(Scene& s, Object* parent, const std::string& name, Vec2 position, Vec2 size) {
        Object* o = s.createObject(name, parent);
        T* w = o->addComponent<T>();
        w->position = position;
        w->size = size;
        return w;
    }
    Rect rectOf(const Widget& w) const {
        return w.rectOnScreen(float(window.pixelWidth()), float(window.pixelHeight()));
    }
};

TEST_F(InterfaceRender, FontCoversLatinGreekAndCyrillic) {
    Font& font = renderer->font();
    for (char32_t c : {U'A', U'z', U'é', U'Ω', U'λ', U'Ж', U'я', U'Ё'}) {
        EXPECT_TRUE(font.covers(c)) << uint32_t(c);
        const Glyph* g = font.glyph(c, 32);
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->width * g->height, 20) << uint32_t(c);
        EXPECT_GT(g->advance, 8);
    }
    // Longer text is wider; a size twice as large about twice as wide.
    EXPECT_GT(font.measure("Привет, мир", 24), font.measure("Привет", 24));
    EXPECT_NEAR(font.measure("Ωμέγα", 48) / font.measure("Ωμέγα", 24), 2.0, 0.15);
}

TEST_F(InterfaceRender, LabelsDrawTheirGlyphsInEveryScript) {
    TextLabel *latin = nullptr, *greek = nullptr, *cyrillic = nullptr;
    load([&](Scene& s) {
        Object* root = canvas(s);
        latin = widget<TextLabel>(s, root, "Latin", {0, 100}, {600, 60});
        greek = widget<TextLabel>(s, root, "Greek", {0, 0}, {600, 60});
        cyrillic = widget<TextLabel>(s, root, "Cyrillic", {0, -100}, {600, 60});
        latin->text = "Find the key";
        greek->text = "Βρες το κλειδί";
        cyrillic->text = "Найди ключ";
        for (TextLabel* l : {latin, greek, cyrillic}) l->fontSize = 40;
    });
    Picture p = frame();
    keep(p, "interface_text");
    Picture a = crop(p, rectOf(*latin)), b = crop(p, rectOf(*greek)), c = crop(p, rectOf(*cyrillic));
    for (const Picture* line : {&a, &b, &c}) EXPECT_GT(inkPixels(*line), 400);
    EXPECT_GT(differingShare(a, b), 0.03);
    EXPECT_GT(differingShare(b, c), 0.03);
    // Outside the labels the picture stays empty.
    EXPECT_EQ(inkPixels(crop(p, Rect{0, 0, float(p.width), 40})), 0);

    // Changing the text changes the ink.
    cyrillic->text = "Спрячься";
    Picture changed = frame();
    EXPECT_GT(differingShare(c, crop(changed, rectOf(*cyrillic))), 0.03);
}

TEST_F(InterfaceRender, TextDrawsTheSameAfterAFullAtlasStartsAgain) {
    // The atlas is only in the texture: glyphs placed after a fresh start go over whatever the
    // big ones left there, and must show exactly as they did on an empty atlas.
    TextLabel* label = nullptr;
    load([&](Scene& s) {
        label = widget<TextLabel>(s, canvas(s), "Hint", {0, 0}, {600, 80});
        label->text = "Hide in the wardrobe";
        label->fontSize = 36;
    });
    const Picture before = crop(frame(), rectOf(*label));
    Font& font = renderer->font();
    bool full = false;
    for (char32_t c = U'A'; c <= U'Z' && !full; ++c) full = font.glyph(c, 250) == nullptr;
    ASSERT_TRUE(full);
    frame();  // the big glyphs reach the texture; the atlas starts again after this frame
    const Picture after = crop(frame(), rectOf(*label));
    EXPECT_GT(inkPixels(after), 400);
    EXPECT_EQ(differingShare(before, after), 0.0);
}

TEST_F(InterfaceRender, TextKeepsItsAlignment) {
    TextLabel *left = nullptr, *right = nullptr;
    load([&](Scene& s) {
        Object* root = canvas(s);
        left = widget<TextLabel>(s, root, "Left", {0, 60}, {600, 60});
        right = widget<TextLabel>(s, root, "Right", {0, -60}, {600, 60});
        left->text = right->text = "Hide";
        left->alignment = TextAlignment::Left;
        right->alignment = TextAlignment::Right;
    });
    Picture p = frame();
    Rect l = rectOf(*left), r = rectOf(*right);
    auto halves = [&](const Rect& rect) {
        Rect firstHalf{rect.x, rect.y, rect.width / 2, rect.height};
        Rect secondHalf{rect.x + rect.width / 2, rect.y, rect.width / 2, rect.height};
        return std::make_pair(inkPixels(crop(p, firstHalf)), inkPixels(crop(p, secondHalf)));
    };
    auto [leftA, leftB] = halves(l);
    auto [rightA, rightB] = halves(r);
    EXPECT_GT(leftA, 100);
    EXPECT_EQ(leftB, 0);
    EXPECT_EQ(rightA, 0);
    EXPECT_GT(rightB, 100);
}

TEST_F(InterfaceRender, TextTooLongForItsBoxIsSetSmallerToFit) {
    // A word wider than its box, and lines that run past its foot: both are set smaller so that
    // no ink falls outside the box. A text that fits keeps its size.
    TextLabel *word = nullptr, *lines = nullptr, *fits = nullptr;
    load([&](Scene& s) {
        Object* root = canvas(s);
        word = widget<TextLabel>(s, root, "Word", {-180, 100}, {120, 50});
        word->text = "ПРЫЖОК";
        lines = widget<TextLabel>(s, root, "Lines", {120, 60}, {300, 110});
        lines->text = "Keep out of its sight. Hide before it reaches you.";
        fits = widget<TextLabel>(s, root, "Fits", {0, -120}, {300, 50});
        fits->text = "Hide";
        word->fontSize = lines->fontSize = fits->fontSize = 36;
    });
    Picture p = frame();
    for (TextLabel* label : {word, lines}) {
        const Rect r = rectOf(*label);
        EXPECT_GT(inkPixels(crop(p, r)), 50) << label->text;
        const Rect around[4] = {{r.x - 80, r.y - 80, 80, r.height + 160},
                                {r.x + r.width, r.y - 80, 80, r.height + 160},
                                {r.x, r.y - 80, r.width, 80},
                                {r.x, r.y + r.height, r.width, 80}};
        for (const Rect& a : around) EXPECT_EQ(inkPixels(crop(p, a)), 0) << label->text;
    }
    // "Hide" at its own size: its ink is as tall as before any of this.
    const Rect f = rectOf(*fits);
    int top = f.height, bottom = -1;
    const Picture inside = crop(p, f);
    for (int y = 0; y < inside.height; ++y)
        for (int x = 0; x < inside.width; ++x)
            if (inside.pixel(x, y)[0] > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(bottom - top, 20) << "a 36 px line's capitals stand over 20 px tall";
}

TEST_F(InterfaceRender, ButtonsLookNormalHighlightedPressedAndDisabled) {
    Button* button = nullptr;
    load([&](Scene& s) {
        Object* root = canvas(s);
        button = widget<Button>(s, root, "Play", {0, 0}, {240, 80});
        auto* label = widget<TextLabel>(s, &button->object(), "Label", {0, 0}, {240, 80});
        label->text = "Play";
    });
    WidgetInput pointers(engine);
    pointers.setScreenSize(float(window.pixelWidth()), float(window.pixelHeight()));
    const Rect r = rectOf(*button);
    auto face = [&] { return crop(frame(), r); };

    pointers.pointerMove(0, 5, 5);
    Picture normal = face();
    pointers.pointerMove(0, r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_EQ(button->visualState(), VisualState::Highlighted);
    Picture highlighted = face();
    pointers.pointerDown(0, r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_EQ(button->visualState(), VisualState::Pressed);
    Picture pressed = face();
    pointers.pointerUp(0, r.x + r.width / 2, r.y + r.height / 2);
    pointers.pointerMove(0, 5, 5);
    button->interactable = false;
    ASSERT_EQ(button->visualState(), VisualState::Disabled);
    Picture disabled = face();

    const Picture* states[] = {&normal, &highlighted, &pressed, &disabled};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_GT(differingShare(*states[i], *states[j], 4), 0.2) << i << " vs " << j;
    EXPECT_GT(measurePicture(highlighted).meanLuma, measurePicture(normal).meanLuma);
    EXPECT_LT(measurePicture(pressed).meanLuma, measurePicture(normal).meanLuma);
    EXPECT_LT(measurePicture(disabled).meanLuma, measurePicture(normal).meanLuma);
}

TEST_F(InterfaceRender, ImageNamedMinimapShowsTheMinimapTexture) {
    DemoRoom room;
    Image* map = nullptr;
    load([&](Scene& s) {
        room = buildDemoRoom(s);
        Object* root = canvas(s);
        map = widget<Image>(s, root, "Minimap", {-10, -10}, {256, 256});
        map->anchorMin = map->anchorMax = map->pivot = {1, 1};  // the top-right corner
        map->sprite = "minimap";
    });
    frame();  // the first frame makes the texture; the next one shows it
    Picture p = frame();
    keep(p, "interface_minimap");
    Picture texture;
    ASSERT_TRUE(renderer->readTexture("minimap", texture));
    Rect r = rectOf(*map);
    EXPECT_NEAR(r.x + r.width, float(p.width) - 10, 1);
    Picture shown = crop(p, r);
    ASSERT_EQ(shown.width, texture.width);
    // Same picture, same way up.
    EXPECT_LT(differingShare(shown, texture, 24), 0.05);

    // Half filled from the left: the right half shows the room behind instead.
    map->setFillAmount(0.5f);
    Picture half = crop(frame(), r);
    Picture leftHalf = crop(half, {0, 0, 128, 256}), rightHalf = crop(half, {128, 0, 128, 256});
    EXPECT_LT(differingShare(leftHalf, crop(texture, {0, 0, 128, 256}), 24), 0.05);
    EXPECT_GT(differingShare(rightHalf, crop(texture, {128, 0, 128, 256}), 24), 0.5);
}

TEST_F(InterfaceRender, KeptLayerShowsEachNewMinimapPictureAndKeepsAnUnchangedOne) {
    DemoRoom room;
    Image* map = nullptr;
    load([&](Scene& s) {
        room = buildDemoRoom(s);
        Object* root = canvas(s);
        map = widget<Image>(s, root, "Minimap", {-10, -10}, {256, 256});
        map->anchorMin = map->anchorMax = map->pivot = {1, 1};
        map->sprite = "minimap";
    });
    renderer->setTextureCameraInterval(2);
    UiPainter& painter = renderer->painter();
    frame();
    frame();
    const Rect r = rectOf(*map);
    Object& eye = room.minimapCamera->object();
    int kept = 0, shownNew = 0;
    Picture shown, before;
    ASSERT_TRUE(renderer->readTexture("minimap", before));
    for (int i = 0; i < 12; ++i) {
        // The map slides now and then; its camera draws a new picture on its next turn.
        if (i % 4 == 0) eye.setLocalPosition(eye.localPosition() + Vec3(0.4f, 0, 0));
        ASSERT_TRUE(renderer->readTexture("minimap", shown));  // what this frame's interface shows
        const Picture p = frame();
        EXPECT_LT(differingShare(crop(p, r), shown, 24), 0.05) << "frame " << i;
        if (painter.redrawnPixels() == 0) ++kept;
        if (differingShare(shown, before, 24) > 0.05) ++shownNew;
        before = shown;
    }
    EXPECT_GE(shownNew, 2);  // the map did change under the layer
    EXPECT_GE(kept, 3);      // and frames with the same picture drew nothing again
}

TEST_F(InterfaceRender, KeptLayerIsDrawnAgainOnlyWhereTheInterfaceChanged) {
    Image* backing = nullptr;
    TextLabel *caption = nullptr, *hint = nullptr;
    load([&](Scene& s) {
        Object* root = canvas(s);
        backing = widget<Image>(s, root, "Backing", {-300, 200}, {420, 100});
        backing->color = {0.2f, 0.1f, 0.1f};
        backing->alpha = 0.6f;
        caption = widget<TextLabel>(s, root, "Caption", {-300, 200}, {420, 100});
        hint = widget<TextLabel>(s, root, "Hint", {300, -200}, {420, 100});
        caption->text = "A door closes nearby";
        hint->text = "Hide in the wardrobe";
        caption->fontSize = hint->fontSize = 36;
    });
    UiPainter& painter = renderer->painter();
    const Picture first = frame();
    const int64_t screen = int64_t(first.width) * first.height;
    const Rect captionRect = rectOf(*caption), hintRect = rectOf(*hint);

    // Nothing changed: nothing is drawn again, and the window shows the same.
    const Picture still = frame();
    EXPECT_EQ(painter.redrawnPixels(), 0);
    EXPECT_EQ(differingShare(first, still, 0), 0.0);

    // New words show the frame they change in; only around them is drawn again.
    caption->text = "Heavy footsteps to the right";
    const Picture changed = frame();
    EXPECT_GT(differingShare(crop(first, captionRect), crop(changed, captionRect)), 0.02);
    EXPECT_EQ(differingShare(crop(first, hintRect), crop(changed, hintRect), 0), 0.0);
    EXPECT_GT(painter.redrawnPixels(), 0);
    EXPECT_LT(painter.redrawnPixels(), screen / 8);
    // ... and the patched layer is what drawing it whole gives.
    painter.invalidate();
    EXPECT_EQ(differingShare(changed, frame(), 0), 0.0);
    EXPECT_EQ(painter.redrawnPixels(), screen);

    // A fade step (the panel under the caption) and a label taken away show at once too.
    backing->alpha = 0.3f;
    hint->object().setActive(false);
    const Picture faded = frame();
    EXPECT_GT(differingShare(crop(changed, captionRect), crop(faded, captionRect)), 0.3);
    EXPECT_EQ(inkPixels(crop(faded, hintRect)), 0);
    painter.invalidate();
    EXPECT_EQ(differingShare(faded, frame(), 0), 0.0);
}

TEST_F(InterfaceRender, DebugOverlayShowsTimingsOnTop) {
    load([&](Scene& s) { buildDemoRoom(s); });
    Picture plain = frame();
    renderer->toggleDebugOverlay();
    Picture overlay = frame();
    keep(overlay, "interface_overlay");
    // Bottom left; the top left, where a level's pause, help and tasks buttons are, stays clear.
    Rect corner{0, float(plain.height) - 60, float(plain.width) / 2, 60};
    EXPECT_GT(inkPixels(crop(overlay, corner)), 200);
    EXPECT_GT(differingShare(crop(overlay, corner), crop(plain, corner), 24), 0.15);
    Rect top{0, 0, float(plain.width) / 2, 60};
    EXPECT_LT(differingShare(crop(overlay, top), crop(plain, top), 24), 0.01);
    EXPECT_GT(renderer->stats().drawCalls, renderer->stats().sceneDrawCalls);
}

TEST_F(InterfaceRender, ResizedWindowIsDrawnAtItsNewSizeWithTheLayoutFollowing) {
    Image* corner = nullptr;
    load([&](Scene& s) {
        Object* root = s.createObject("Canvas");
        root->addComponent<Canvas>()->referenceResolution = {640, 360};
        corner = widget<Image>(s, root, "Corner", {0, 0}, {64, 36});
        corner->anchorMin = corner->anchorMax = corner->pivot = {1, 0};  // bottom-right
        corner->color = {1, 1, 1};
    });
    frame();
    window.resize(960, 540);
    window.pollEvents();
    ASSERT_TRUE(window.takeResized());
    ASSERT_EQ(window.pixelWidth(), 960);
    renderer->setTargetSize(window.pixelWidth(), window.pixelHeight());
    Picture p = frame();
    EXPECT_EQ(p.width, 960);
    EXPECT_EQ(p.height, 540);
    // The corner image scaled with the window and still touches the bottom-right corner.
    const uint8_t* inside = p.pixel(p.width - 5, p.height - 5);
    const uint8_t* outside = p.pixel(p.width - 110, p.height - 5);
    EXPECT_GT(inside[0], 240);
    EXPECT_LT(outside[0], 40);
    EXPECT_GT(p.pixel(p.width - 90, p.height - 5)[0], 240) << "64 units at 1.5 pixels each";
}

TEST_F(InterfaceRender, ScreenshotsRoundTripThroughPng) {
    load([&](Scene& s) { buildDemoRoom(s); });
    Picture p = frame();
    // A folder of this process's own: two test runs on one machine must not share it.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hushmoor-screenshot-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    std::string error;
    ASSERT_TRUE(writePng(path, p, error)) << error;
    Picture back;
    ASSERT_TRUE(readPng(path, back, error)) << error;
    EXPECT_EQ(back.width, p.width);
    EXPECT_EQ(back.height, p.height);
    EXPECT_EQ(back.rgba, p.rgba);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // A folder that does not exist: refused with a reason, nothing left behind.
    const std::string nowhere = (dir / "missing" / "frame.png").string();
    EXPECT_FALSE(writePng(nowhere, p, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    std::filesystem::remove_all(dir);
}

TEST(Screenshot, APipeInThePictureFilesPlaceIsWrittenIntoAndStaysAPipe) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hushmoor-screenshot-pipe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Picture p;
    p.width = p.height = 4;
    p.rgba.assign(4 * 4 * 4, 200);
    // The reading end is open before the picture is written (a small one fits the pipe's buffer),
    // so a writer that replaced the pipe instead leaves it empty rather than hanging the test.
    const int in = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    std::string error;
    EXPECT_TRUE(writePng(path, p, error)) << error;
    std::string received(4096, '\0');
    const ssize_t got = ::read(in, received.data(), received.size());
    ::close(in);
    received.resize(got > 0 ? size_t(got) : 0);
    EXPECT_TRUE(std::filesystem::is_fifo(path)) << "the pipe itself must not be replaced by a file";
    ASSERT_GE(received.size(), 4u);
    EXPECT_EQ(received.substr(1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hm
