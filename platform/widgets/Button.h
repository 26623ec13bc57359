#pragma once
#include <string>

#include "platform/widgets/Listeners.h"
#include "platform/widgets/Widget.h"

namespace hm {

class Object;

// A push button. A pointer that presses it and is released over it clicks it; hold buttons
// also listen to the press and the release. Scene data binds each of click, press and release
// to one operation of a component (with an int argument for operations that take one); code adds
// listeners at run time. On every event the scene-data binding is called first, then the
// listeners in the order they were added.
class Button : public InteractiveWidget {
  public:
    // Scene-data bindings: target object, registered component type name, operation name.
    Object* onClickTarget = nullptr;
    std::string onClickComponent;
    std::string onClickOperation;
    int onClickArgument = 0;
    bool onClickHasArgument = false;  // the scene gave an argument (operations taking an int get 0 otherwise)
    Object* onPressTarget = nullptr;
    std::string onPressComponent;
    std::string onPressOperation;
    int onPressArgument = 0;
    bool onPressHasArgument = false;
    Object* onReleaseTarget = nullptr;
    std::string onReleaseComponent;
    std::string onReleaseOperation;
    int onReleaseArgument = 0;
    bool onReleaseHasArgument = false;

    ListenerList<> clicked;
    ListenerList<> pressed;
    ListenerList<> released;

    // False, doing nothing, when the button is hidden (its object or a parent), disabled or not
    // interactable.
    bool click();
    // Holds the button down (for keys and scripts; pointers do it themselves). False when it is
    // hidden, not interactable or already held.
    bool press();
    // Lets a held button go; false when it was not held. Works on a button that stopped being
    // interactable while held, so nothing stays stuck down.
    bool release();
    bool held() const { return held_; }

    void pointerPressed(const PointerEvent& e) override;
    void pointerDragged(const PointerEvent& e) override;
    void pointerReleased(const PointerEvent& e) override;
    void pointerCancelled(int pointerId) override;
    void onDisabled() override;

    // Operations for scene data and scripts.
    void clickOperation() { click(); }
    void pressOperation() { press(); }
    void releaseOperation() { release(); }

  private:
    bool beginHold();
    std::string owner() const;
    bool held_ = false;
};

}  // namespace hm
