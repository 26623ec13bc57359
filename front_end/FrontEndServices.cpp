/*
 * Loads the text table and hooks a subsystem into the engine that attaches texts to the labels of
 * each scene as it loads. The table is read before the subsystem is installed, since localise does
 * nothing while the table is empty.
 */
#include "front_end/FrontEndServices.h"

#include "front_end/LocalScript.h"
#include "front_end/TextTable.h"
#include "platform/widgets/TextLabel.h"

namespace hm {

void LabelLocaliser::sceneLoaded(Scene& scene) {
    localise(scene);
}

int LabelLocaliser::localise(Scene& scene) {
    const TextTable& table = textTable();
    if (table.size() == 0) return 0;
    int given = 0;
    scene.forEachObject([&](Object& o) {
        // An object that already has a LocalScript is passed over, so running this twice on a
        // scene adds nothing the second time.
        if (o.removed() || o.getComponent<LocalScript>()) return;
        auto* label = o.getComponent<TextLabel>();
        if (!label || label->textKey.empty()) return;
        const std::vector<std::string>* texts = table.find(label->textKey);
        if (!texts) return;
        auto* local = o.addComponent<LocalScript>();
        local->texts = *texts;
        local->label = label;
        ++given;
    });
    return given;
}

FrontEndServices::FrontEndServices(Engine& e) : engine(e) {
    engine.addSubsystem(&labels);
}

// The engine was given a plain pointer to the labels member, so it must be taken out before that
// member is destroyed.
FrontEndServices::~FrontEndServices() {
    engine.removeSubsystem(&labels);
}

std::unique_ptr<FrontEndServices> setUpFrontEnd(Engine& engine, const std::string& contentDir,
                                                std::string& error) {
    if (!textTable().loadFile(contentDir + "/texts.toml", error)) return nullptr;
    return std::make_unique<FrontEndServices>(engine);
}

}  // namespace hm
