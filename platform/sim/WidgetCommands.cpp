/*
 * Runs a scenario script's widget commands against buttons, sliders and toggles. The path is first
 * resolved to an object, then the component the command needs is looked up on it and that
 * component's own method is called. Refusals come back as text, and an empty string means the
 * command was carried out.
 */
#include "platform/sim/WidgetCommands.h"

#include <cstdlib>

#include "platform/sim/ScenarioRunner.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"

namespace hm {

Object* resolveWidgetObject(Engine& engine, const std::string& path, std::string& error) {
    // "OBJ:Component.field" names the widget through a reference field; anything else is an object.
    size_t from = path.rfind("tag:", 0) == 0 ? 4 : 0;
    // The search skips a leading "tag:", whose colon belongs to an object name. "tag:Door" has no
    // colon from index 4 on and goes to findTarget; "tag:Door:Lock.target" has one at index 8 and
    // is read as a field.
    if (path.find(':', from) != std::string::npos) {
        PathValue v = readPath(engine, path);
        if (!v.found) {
            error = v.error;
            return nullptr;
        }
        auto* o = std::get_if<Object*>(&v.value);
        if (!o || !*o) {
            error = path + " refers to nothing";
            return nullptr;
        }
        return *o;
    }
    Object* o = findTarget(engine, path);
    if (!o) error = "no object \"" + path + "\"";
    return o;
}

namespace {
// Meant for a widget that has already refused: "disabled" is not tested, only what remains after
// the other two causes.
std::string whyUnusable(const InteractiveWidget& w) {
    if (!w.object().activeInHierarchy()) return "it is hidden";
    if (!w.interactable) return "it is not interactable";
    return "it is disabled";
}
}  // namespace

std::string widgetCommand(Engine& engine, const std::string& command, const std::string& path,
                          const std::string& argument) {
    std::string error;
    Object* o = resolveWidgetObject(engine, path, error);
    if (!o) return error;
    if (command == "click" || command == "hold" || command == "release") {
        // On an object with both components a click goes to the toggle, while hold and release
        // always need a button.
        if (auto* t = o->getComponent<Toggle>(); t && command == "click") return t->click() ? "" : whyUnusable(*t);
        auto* b = o->getComponent<Button>();
        if (!b) return "\"" + o->name() + "\" has no button";
        bool done = command == "click" ? b->click() : command == "hold" ? b->press() : b->release();
        if (done) return "";
        // Ruled out first, since whyUnusable would call a usable button that nobody holds
        // "disabled".
        if (command == "release" && !b->held()) return "the button is not held";
        return whyUnusable(*b);
    }
    if (command == "slider") {
        auto* s = o->getComponent<Slider>();
        if (!s) return "\"" + o->name() + "\" has no slider";
        if (!(s->interactable && s->isActiveAndEnabled())) return whyUnusable(*s);
        char* end = nullptr;
        double v = std::strtod(argument.c_str(), &end);
        // strtod leaves end at the first character it did not use, so "0.5x" is refused; empty
        // text leaves it at the terminator and needs its own test.
        if (argument.empty() || *end) return "a slider takes a number";
        s->setValue(float(v));
        return "";
    }
    if (command == "toggle") {
        auto* t = o->getComponent<Toggle>();
        if (!t) return "\"" + o->name() + "\" has no toggle";
        if (!(t->interactable && t->isActiveAndEnabled())) return whyUnusable(*t);
        if (argument != "on" && argument != "off") return "a toggle takes on or off";
        t->setIsOn(argument == "on");
        return "";
    }
    return "unknown widget command " + command;
}

}  // namespace hm
