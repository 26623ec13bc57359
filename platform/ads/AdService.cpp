/*
 * Holds the one ad service of the process and implements two kinds: a desktop one that can put up
 * a placeholder panel, and a recording one for tests. Callers reach the current one through
 * adService(). On the desktop both show calls lead to showPanel, which builds a canvas in the
 * current scene and hands the result handler to its close button. In the test service the handlers
 * queue up until finishShown runs them, oldest first.
 */
#include "platform/ads/AdService.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ButtonShortcut.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Widget.h"

namespace hm {

const char* adResultName(AdResult r) {
    switch (r) {
        case AdResult::Finished:
            return "finished";
        case AdResult::Skipped:
            return "skipped";
        case AdResult::Failed:
            return "failed";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new enumerator gets no name here.
    return "?";
}

namespace {
std::unique_ptr<AdService>& installed() {
    static std::unique_ptr<AdService> service;
    return service;
}
}  // namespace

AdService& adService() {
    auto& s = installed();
    // Also runs after setAdService(nullptr): the emptied pointer is filled again, with the demo
    // off and initialize not yet called.
    if (!s) s = std::make_unique<DesktopAdService>();
    return *s;
}

void setAdService(std::unique_ptr<AdService> service) {
    // The service installed before is destroyed here, so a reference taken from adService() must
    // not be kept across this call.
    installed() = std::move(service);
}

// Desktop.

void DesktopAdService::initialize(const std::string& gameId) {
    initialized_ = true;
    if (demo_) logLine("Ads: demo panels for game " + gameId);
}

bool DesktopAdService::isReady(const std::string&) const {
    return demo_ && initialized_;
}

void DesktopAdService::show() {
    if (isReady()) showPanel({}, nullptr);
}

void DesktopAdService::show(const std::string& placement, ResultHandler onResult) {
    if (!isReady(placement)) {
        // A refused request still answers its handler, at once and inside this call, so callers
        // must be ready for the result before show returns.
        if (onResult) onResult(AdResult::Failed);
        return;
    }
    showPanel(placement, std::move(onResult));
}

void DesktopAdService::showPanel(const std::string& placement, ResultHandler onResult) {
    // Readiness does not look at the scene, so a ready placement can still end as Failed here.
    if (!Engine::exists() || !Engine::current().scene()) {
        if (onResult) onResult(AdResult::Failed);
        return;
    }
    Engine& engine = Engine::current();
    // A canvas of its own above every other, with a shade that swallows pointers meant for the game.
    Object* root = engine.scene()->createObject(kPanelName);
    auto* canvas = root->addComponent<Canvas>();
    canvas->matchWidthOrHeight = 1;
    canvas->sortOrder = 1000;
    auto* shade = root->addComponent<Image>();
    shade->anchorMin = {0, 0};
    shade->anchorMax = {1, 1};
    shade->size = {0, 0};
    shade->color = {0.01f, 0.01f, 0.012f};

    auto label = [&](const std::string& name, const std::string& text, float y, float fontSize, Vec3 color) {
        auto* l = root->createChild(name)->addComponent<TextLabel>();
        l->text = text;
        l->position = {0, y};
        // The box is 1.6 times as high as the font: 84 gives 134.4 for the title, 36 gives 57.6
        // for the note.
        l->size = {1400, fontSize * 1.6f};
        l->fontSize = fontSize;
        l->color = color;
    };
    label("Title", "Advertisement", 120, 84, {0.86f, 0.80f, 0.70f});
    label("Note",
          placement.empty() ? "A placeholder where the ad network shows an interstitial."
                            : "A placeholder where the ad network shows the placement \"" + placement + "\".",
          0, 36, {0.60f, 0.57f, 0.52f});

    Object* closeObject = root->createChild("Close");
    auto* close = closeObject->addComponent<Button>();
    close->anchorMin = close->anchorMax = {1, 1};
    close->pivot = {1, 1};
    close->position = {-48, -48};
    close->size = {260, 100};
    auto* closeLabel = closeObject->createChild("Label")->addComponent<TextLabel>();
    closeLabel->anchorMin = {0, 0};
    closeLabel->anchorMax = {1, 1};
    closeLabel->size = {0, 0};
    closeLabel->text = "Close";
    closeLabel->fontSize = 40;
    closeLabel->color = {0.92f, 0.87f, 0.78f};
    // The back key closes it before it reaches anything of the game's underneath.
    auto* key = closeObject->addComponent<ButtonShortcut>();
    key->key = "escape";
    key->priority = 1000;

    // A scene load behind the ad (restart, exit) must not take the ad away.
    engine.keepAcrossLoads(*root);
    close->clicked.addListener([root, handler = std::move(onResult)]() mutable {
        // A click that still arrives once the panel counts as removed must not report a second
        // result.
        if (root->removed()) return;
        root->removeAfter(0);
        if (handler) {
            // The handler moves into a local so that it stays alive during its call, whatever
            // happens to the button that owns this closure.
            auto h = std::move(handler);
            h(AdResult::Finished);
        }
    });
}

// Tests.

void TestAdService::initialize(const std::string& gameId) {
    initialized_ = true;
    calls_.push_back({Call::Kind::Initialize, gameId, false});
}

bool TestAdService::isReady(const std::string& placement) const {
    // Recording from a const query works because calls_ is mutable.
    calls_.push_back({Call::Kind::IsReady, placement, false});
    // As with a real network, nothing is ready before initialisation.
    return initialized_ && std::find(ready_.begin(), ready_.end(), placement) != ready_.end();
}

void TestAdService::show() {
    calls_.push_back({Call::Kind::Show, {}, false});
}

void TestAdService::show(const std::string& placement, ResultHandler onResult) {
    // Recorded even when the placement is not ready, since this service leaves that test to its
    // caller. The handler flag has to be read before the next line moves the handler away.
    calls_.push_back({Call::Kind::Show, placement, bool(onResult)});
    if (onResult) waiting_.push_back(std::move(onResult));
}

void TestAdService::setReady(const std::string& placement, bool ready) {
    auto it = std::find(ready_.begin(), ready_.end(), placement);
    // The list is kept free of duplicates, so the single erase below is enough to make a placement
    // unready.
    if (ready && it == ready_.end()) ready_.push_back(placement);
    if (!ready && it != ready_.end()) ready_.erase(it);
}

std::vector<std::string> TestAdService::shownPlacements() const {
    std::vector<std::string> out;
    for (auto& c : calls_)
        if (c.kind == Call::Kind::Show) out.push_back(c.argument);
    return out;
}

bool TestAdService::finishShown(AdResult result) {
    if (waiting_.empty()) return false;
    // Taken out of the queue before it runs, so a handler that shows another ad can append its
    // own, which then waits for a later call.
    auto handler = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    handler(result);
    return true;
}

}  // namespace hm
