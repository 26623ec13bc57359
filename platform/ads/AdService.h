#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hm {

// How a shown ad ended, as the network reports it to a result handler.
enum class AdResult { Finished, Skipped, Failed };
const char* adResultName(AdResult r);

// The ad network as the game sees it: initialise once with the game's identifier, ask whether a
// placement has an ad ready, show one. Showing never waits: the network puts the ad over the game
// and tells a result handler, if one was given, how it ended. An empty placement name is the
// network's default placement (the interstitial).
class AdService {
  public:
    using ResultHandler = std::function<void(AdResult)>;

    virtual ~AdService() = default;
    virtual void initialize(const std::string& gameId) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isReady(const std::string& placement = {}) const = 0;
    // The default placement, without a result handler.
    virtual void show() = 0;
    virtual void show(const std::string& placement, ResultHandler onResult) = 0;
};

// The process-wide ad service. Until one is installed it is a DesktopAdService without its demo.
AdService& adService();
// Installs a service (nullptr puts back a fresh DesktopAdService).
void setAdService(std::unique_ptr<AdService> service);

// The desktop has no ad network: nothing is ever ready, so every request is a quiet no-op. With
// the demo on, every placement is ready once initialised and showing one puts a placeholder
// full-screen panel with a close button over the current scene; it outlives scene loads until
// closed, and closing it reports Finished.
class DesktopAdService : public AdService {
  public:
    explicit DesktopAdService(bool demo = false) : demo_(demo) {}

    void initialize(const std::string& gameId) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placement = {}) const override;
    void show() override;
    void show(const std::string& placement, ResultHandler onResult) override;

    bool demo() const { return demo_; }
    // The panel's root object is named this.
    static constexpr const char* kPanelName = "AdPanel";

  private:
    void showPanel(const std::string& placement, ResultHandler onResult);
    bool demo_;
    bool initialized_ = false;
};

// For tests: readiness is whatever the test sets, and every call is recorded in order. Shown ads
// keep their result handler until the test finishes them.
class TestAdService : public AdService {
  public:
    struct Call {
        enum class Kind { Initialize, IsReady, Show } kind;
        std::string argument;  // the game identifier, or the placement ("" = default)
        bool withHandler = false;
    };

    void initialize(const std::string& gameId) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placement = {}) const override;
    void show() override;
    void show(const std::string& placement, ResultHandler onResult) override;

    void setReady(const std::string& placement, bool ready);
    // Every call so far, queries included.
    const std::vector<Call>& calls() const { return calls_; }
    // The placements shown, in order ("" = default).
    std::vector<std::string> shownPlacements() const;
    void clearCalls() { calls_.clear(); }
    // Ends the oldest shown ad that has a handler with this result; false when none waits.
    bool finishShown(AdResult result);

  private:
    bool initialized_ = false;
    std::vector<std::string> ready_;
    mutable std::vector<Call> calls_;
    std::vector<ResultHandler> waiting_;
};

}  // namespace hm
