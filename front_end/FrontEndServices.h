#pragma once
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace hm {

// Gives every label of a newly loaded scene that names a key of the text table (TextLabel.textKey)
// a LocalScript with that key's texts, unless it has one already. Hidden objects and templates
// are included, so copies made later carry theirs.
class LabelLocaliser : public Subsystem {
  public:
    void sceneLoaded(Scene& scene) override;
    // The same for one scene, outside the engine's hooks; returns the labels given a LocalScript.
    static int localise(Scene& scene);
};

// The front end's engine services. Ends before the engine; takes its subsystems out on the way.
struct FrontEndServices {
    explicit FrontEndServices(Engine& engine);
    ~FrontEndServices();
    FrontEndServices(const FrontEndServices&) = delete;
    FrontEndServices& operator=(const FrontEndServices&) = delete;

    Engine& engine;
    LabelLocaliser labels;
};

// Loads contentDir/texts.toml into the text table and installs the services. Null with the
// problem in error when the texts cannot be read.
std::unique_ptr<FrontEndServices> setUpFrontEnd(Engine& engine, const std::string& contentDir,
                                                std::string& error);

}  // namespace hm
