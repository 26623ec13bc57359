#pragma once
#include <vector>

#include "platform/core/Engine.h"
#include "platform/widgets/Widget.h"

namespace hm {

// Routes pointers (mouse and touches) to the widgets of the engine's active scene.
//
// Positions are screen pixels from the window's top-left corner (y down) for the screen size
// set here. The mouse is pointer 0 and keeps hovering between presses; every other id is a touch
// that exists from its down to its up. Several pointers may be down at once (one finger on the
// move stick, another on the look area).
//
// A press goes to the topmost widget under it that is shown, enabled and a raycast target:
// canvases by sort order (equal orders: the later in the scene on top), inside a canvas later
// siblings over earlier ones and children over their parents. If that widget does not handle
// pointers itself, the nearest one on its object or above it (up to its canvas) that does takes
// the press. That widget then gets every drag of the pointer until its release, wherever the
// pointer goes.
//
// It joins the engine as a subsystem, and lets go of every pointer when a scene unloads. It must
// not outlive the engine.
class WidgetInput : public Subsystem {
  public:
    explicit WidgetInput(Engine& engine);
    ~WidgetInput() override;
    WidgetInput(const WidgetInput&) = delete;
    WidgetInput& operator=(const WidgetInput&) = delete;

    void setScreenSize(float width, float height);  // pixels
    Vec2 screenSize() const { return screen_; }

    // True when the press landed on a widget (so the game should not also take it as a look or
    // a shot at the world).
    bool pointerDown(int id, float x, float y);
    void pointerMove(int id, float x, float y);
    void pointerUp(int id, float x, float y);
    // Lets go of every pointer without clicking (focus lost, scene change).
    void cancelAllPointers();

    // The topmost raycast target under a screen pixel, or nullptr.
    Widget* hitTest(float x, float y);
    // The widget that takes presses at this pixel (see above), or nullptr.
    Widget* handlerAt(float x, float y);
    // The widget a pointer that is down is captured by, or nullptr.
    Widget* capturedBy(int id) const;
    // The pointer is down and its press landed on a widget.
    bool isPointerOnWidget(int id) const;

    void sceneUnloading(Scene&) override;

  private:
    struct Pointer {
        int id = 0;
        Vec2 position{0};
        bool down = false;
        bool onWidget = false;
        Widget* captured = nullptr;
        Widget* hovered = nullptr;
    };
    Pointer* find(int id);
    const Pointer* find(int id) const;
    Pointer& findOrAdd(int id);
    void forget(int id);
    PointerEvent eventFor(const Pointer& p, Vec2 delta, bool over) const;
    void hover(Pointer& p, Widget* handler);
    void dropInactive(Pointer& p);
    void refreshCanvases();
    Widget* hitIn(Object& o, const Rect& parent, bool isCanvasRoot, float scale, Vec2 pixel);
    static Widget* handlerFor(Widget* hit);

    Engine& engine_;
    Vec2 screen_{1920, 1080};
    std::vector<Pointer> pointers_;
    // The scene's canvases in scene order, looked up again once per frame at most; sorted_ is
    // their order at the last hit test (sort orders may change at any time).
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> sorted_;
    uint64_t canvasFrame_ = UINT64_MAX;
    uint64_t canvasVersion_ = 0;
    const Scene* canvasScene_ = nullptr;
};

}  // namespace hm
