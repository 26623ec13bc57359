#pragma once

// A level as the game loads it, after its first frame, for tests that walk or look about a real
// house; and the house plan its file describes.

#include <memory>
#include <string>

#include "app/Game.h"
#include "content/ContentLibrary.h"
#include "content/ContentScenes.h"
#include "content/HousePlan.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/web/WebRequest.h"
#include "player/FirstPersonController.h"

namespace hm::test {

struct LoadedLevel {
    Engine engine;
    std::unique_ptr<GameServices> services;

    // "" once the level is loaded and has run its first frame, else what went wrong.
    std::string load(const std::string& level) {
        WebClient::instance().setTransport(std::make_unique<CannedWebTransport>());
        std::string error;
        services = setUpGame(engine, defaultContentDirectory(), error);
        if (!services) return error;
        if (!engine.loadSceneNow(level, &error)) return error;
        engine.runFrame(1.0f / 60);
        return {};
    }

    // The player and what walks them, with the enemy switched off so only the house is in the
    // way; null members when the level lacks them.
    struct Walker {
        Object* player = nullptr;
        FirstPersonController* controller = nullptr;
        CapsuleMover* mover = nullptr;
    };
    Walker walkerAlone() {
        Walker w;
        w.player = engine.scene()->find("Player");
        if (!w.player) return w;
        w.controller = w.player->getComponent<FirstPersonController>();
        w.mover = w.player->getComponent<CapsuleMover>();
        if (Object* enemy = engine.scene()->find("Enemy")) enemy->setActive(false);
        return w;
    }
};

// "" once `plan` holds the house plan of the level's file, else what went wrong.
inline std::string readLevelPlan(const std::string& level, HousePlan& plan) {
    ContentLibrary library(defaultContentDirectory());
    ContentDiagnostics diagnostics;
    auto file = library.load("scenes/" + level + ".toml", diagnostics);
    if (!file || !(*file)["house"].as_table()) return "no house in level " + level + ": " + diagnostics.joined();
    if (!readHousePlan(*(*file)["house"].as_table(), level, plan, diagnostics)) return diagnostics.joined();
    return {};
}

}  // namespace hm::test
