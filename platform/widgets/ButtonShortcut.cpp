#include "platform/widgets/ButtonShortcut.h"

#include "platform/core/Engine.h"
#include "platform/widgets/Button.h"

namespace hm {

void applyButtonShortcuts(Engine& engine) {
    Scene* scene = engine.scene();
    if (!scene) return;
    InputManager& in = engine.input();
    // Nothing to do (and no walk over the scene) unless a key went down or up since the last frame.
    if (!in.edgesPending()) return;
    auto shortcuts = scene->findComponents<ButtonShortcut>(true);
    // Edges are read as the frame about to run will see them: set between frames, they belong to it.
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        ButtonShortcut* s = shortcuts[i];
        if (s->key.empty()) continue;
        Button* b = s->object().getComponent<Button>();
        if (!b) continue;
        if (s->hold) {
            // Releases go to the button that was pressed, even if it has been hidden since.
            if (!in.button(s->key) && b->held()) b->release();
        }
    }
    std::vector<std::string> handled;
    for (ButtonShortcut* s : shortcuts) {
        if (s->key.empty() || !in.pendingDown(s->key)) continue;
        bool done = false;
        for (auto& h : handled)
            if (h == s->key) done = true;
        if (done) continue;
        // The best usable button for this key.
        ButtonShortcut* best = nullptr;
        for (ButtonShortcut* o : shortcuts) {
            if (o->key != s->key) continue;
            Button* b = o->object().getComponent<Button>();
            if (!b || !b->interactable || !b->isActiveAndEnabled()) continue;
            if (!best || o->priority > best->priority) best = o;
        }
        handled.push_back(s->key);
        if (!best) continue;
        Button* b = best->object().getComponent<Button>();
        if (best->hold) {
            b->press();
        } else if (b->click()) {
            in.claimPresses();
        }
    }
}

void InputButton::onStart() {
    Button* b = object().getComponent<Button>();
    if (!b || button.empty()) return;
    b->pressed.addListener([this] {
        holding_ = true;
        engine().input().setButton(button, true);
    });
    b->released.addListener([this] {
        holding_ = false;
        engine().input().setButton(button, false);
    });
}

void InputButton::onDisabled() {
    // A hidden button lets go, so nothing stays held down.
    if (holding_ && Engine::exists()) Engine::current().input().setButton(button, false);
    holding_ = false;
}

void registerShortcutTypes(Registry& r) {
    r.add<InputButton>("InputButton").field("button", &InputButton::button);
    r.add<ButtonShortcut>("ButtonShortcut")
        .field("key", &ButtonShortcut::key)
        .field("hold", &ButtonShortcut::hold)
        .field("priority", &ButtonShortcut::priority);
}

}  // namespace hm
