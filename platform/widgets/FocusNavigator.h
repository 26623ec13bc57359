#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/widgets/Widget.h"
#include "platform/widgets/WidgetInput.h"

namespace hm {

class Registry;

// Marks the control a page or window focuses first (Resume in the pause window); without one the
// first usable control in scene order is.
class FocusFirst : public Component {};

// Marks one choice of a row of them (a control scheme, a language) whose chosen one is greyed
// out: it still takes the focus, so moving along the row does not jump past it to another row,
// and the frame shows which one is chosen. Confirm does nothing on it.
class FocusWhenGreyed : public Component {};

// Menus and windows by keyboard and gamepad: one control of the page in front has the focus; the
// menu actions ("MenuUp", "MenuDown", "MenuLeft", "MenuRight") move it to the nearest control that
// way on screen (left and right only along its row; nothing wraps round), "Confirm" clicks a
// button or flips a toggle, left and right move a slider by a tenth. The page in front is the
// topmost shown "...Window" that has controls, or, in a scene without a player, the whole
// interface; in play, with no window open, nothing has the focus and the keys are the player's.
// Controls covered by others (a menu page under another) are skipped.
//
// A press acts only on the page it was meant for: not in the first frame of a new page or scene
// (it went down before the player could see it), and not when a key standing in for a button took
// it already. A key held down from before does nothing until pressed again.
//
// The mouse moving onto a control gives it the focus, so both can be used at once; a pointer that
// merely rests over a control when its page appears, or shows up there when play lets go of the
// mouse, does not.
class FocusNavigator : public Subsystem {
  public:
    explicit FocusNavigator(Engine& engine);
    ~FocusNavigator() override;
    FocusNavigator(const FocusNavigator&) = delete;
    FocusNavigator& operator=(const FocusNavigator&) = delete;

    // The focused control, or nullptr (in play, or on a page without controls).
    InteractiveWidget* focused() const { return focused_; }
    // The controls that can take the focus now, in scene order.
    const std::vector<InteractiveWidget*>& candidates() const { return candidates_; }

    void beginFrame() override;
    void sceneUnloading(Scene&) override;

  private:
    void collect();
    void setFocus(InteractiveWidget* w);
    void move(Vec2 direction);
    void confirm();
    void followMouse();
    bool candidate(const InteractiveWidget* w) const;
    bool windowsChanged() const;
    void newPage();

    Engine& engine_;
    WidgetInput hits_;  // hit tests only: no pointer goes through it
    std::vector<InteractiveWidget*> candidates_;
    std::vector<Object*> windows_;
    // The scene's windows and objects with a control, in tree order, kept while its tree holds:
    // looking through every object of a house for them took a fifth of a play frame.
    struct Place {
        Object* object;
        InteractiveWidget* widget;  // its first control, if any
        bool window;
    };
    std::vector<Place> places_;
    const Scene* placesScene_ = nullptr;
    uint64_t placesVersion_ = 0;
    InteractiveWidget* focused_ = nullptr;
    const InteractiveWidget* lastHovered_ = nullptr;  // compared only: it may be gone
    Vec2 lastCenter_{0};  // screen pixels: where the focus was when last set
    const Object* scope_ = nullptr;  // the window the focus is in; nullptr: the whole page
    bool scopeIsScene_ = false;
    uint64_t collectedFrame_ = 0;
    uint64_t pageFrame_ = 0;      // the frame the page in front came up
    bool mouseMoved_ = false;     // the mouse has moved since the page came up
    bool mouseBaseKnown_ = false;
    Vec2 mouseBase_{0};           // where the mouse was when the page came up (or first seen after)
};

void registerFocusTypes(Registry& r);

}  // namespace hm
