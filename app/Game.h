#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

namespace hm {

class PhysicsWorld;
class NavPreparation;
struct FrontEndServices;
class FocusNavigator;
class CaptionFeed;
class WebPolling;

// The engine services a running game needs besides the engine itself. Ends before the engine.
struct GameServices {
    std::unique_ptr<NavPreparation> navigation;  // a level's mesh built while the rest loads
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<WebPolling> web;             // web requests advanced every frame
    std::unique_ptr<FrontEndServices> frontEnd;  // localised labels
    std::unique_ptr<FocusNavigator> focus;       // menus and windows by keyboard and gamepad
    std::unique_ptr<CaptionFeed> captions;       // danger and news sounds written out
    ~GameServices();
};

// Everything both programs do before the first frame: component types, process-wide values,
// the game's sound clips, physics and sound, the build's scene list and the factory that builds
// scenes from content files. Null with a message when the content cannot be read at all.
// Without a sound device the game runs silent (play positions are still kept).
std::unique_ptr<GameServices> setUpGame(Engine& engine, const std::string& contentDir, std::string& error,
                                        std::unique_ptr<AudioDevice> soundDevice = nullptr);

}  // namespace hm
