#pragma once
#include <string>

#include "platform/widgets/Listeners.h"
#include "platform/widgets/Widget.h"

namespace hm {

class Object;
class Registry;

// An on/off switch. A pointer pressed on it and released over it flips it. Listeners and the
// scene-data binding hear every actual change, with the new state (the binding gets 1 or 0 when
// its operation takes an int); setting the state it already has is silent.
class Toggle : public InteractiveWidget {
  public:
    // Scene-data binding: target object, registered component type name, operation name.
    Object* onChangeTarget = nullptr;
    std::string onChangeComponent;
    std::string onChangeOperation;

    ListenerList<bool> valueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    // Flips it as a pointer would. False, doing nothing, when hidden or not interactable.
    bool click();

    void pointerPressed(const PointerEvent& e) override;
    void pointerDragged(const PointerEvent& e) override;
    void pointerReleased(const PointerEvent& e) override;
    void pointerCancelled(int pointerId) override;

    // The state field may be written from outside (scene data, scripts): it is taken as the
    // starting state at creation, and as a change when written later.
    void onCreate() override { settle(false); }
    void onEnabled() override { settle(true); }
    void onUpdate() override { settle(true); }

    // Operations for scene data and scripts.
    void clickOperation() { click(); }
    void setIsOnOperation(int on) { setIsOn(on != 0); }

  private:
    friend void registerWidgetTypes(Registry&);
    void settle(bool notify);
    bool isOn_ = false;
    bool reported_ = false;  // the state listeners last heard of
};

}  // namespace hm
