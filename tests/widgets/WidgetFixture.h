#pragma once
#include <functional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/widgets/Widget.h"
#include "platform/widgets/WidgetInput.h"
#include "platform/widgets/WidgetTypes.h"

namespace hm::test {

// An engine whose scene "Ui" holds one canvas (reference 1920x1080) and whatever `build` adds
// under it; "Other" is an empty scene to load away to. Pointers go through `input`.
struct UiScene {
    Engine engine;
    WidgetInput input{engine};  // declared after the engine: goes first
    std::function<void(Scene&, Object& canvas)> build = [](Scene&, Object&) {};
    Object* canvas = nullptr;

    UiScene() {
        registerWidgetTypes(Registry::global());
        engine.setBuildList({"Ui", "Other"});
        engine.setSceneFactory([this](const std::string& name, Scene& s, std::string&) {
            if (name != "Ui") return true;
            canvas = s.createObject("Canvas");
            canvas->addComponent<Canvas>();
            build(s, *canvas);
            return true;
        });
        input.setScreenSize(1920, 1080);
    }
    bool load(const std::string& name = "Ui") { return engine.loadSceneNow(name); }
    void frame() { engine.runFrame(1.0 / 60); }
};

// A widget of type T on a new child object, anchored and pivoted at the parent's centre.
template <class T>
T* place(Object& parent, const std::string& name, Vec2 position, Vec2 size) {
    Object* o = parent.createChild(name);
    T* w = o->template addComponent<T>();
    w->position = position;
    w->size = size;
    return w;
}

// A widget of type T filling its parent.
template <class T>
T* fill(Object& parent, const std::string& name) {
    T* w = place<T>(parent, name, Vec2(0), Vec2(0));
    w->anchorMin = Vec2(0);
    w->anchorMax = Vec2(1);
    return w;
}

}  // namespace hm::test
