#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace hm {

class AudioSource;
class Image;
class Object;

// The loading screen between the menu (or a won level) and the next level: one random hint, a
// bar that fills in random steps at random times, one interstitial past 60 %, then the level
// named by SelectedLevel. The bar is a timed show; the level loads in one step at the end. A
// level that cannot be loaded sends the player back to the main menu.
class LoadGame : public Component {
  public:
    Image* progressBar = nullptr;        // fill 0..1
    AudioSource* musicSource = nullptr;  // taken from this object at creation
    std::vector<Object*> hints;          // exactly one is shown
    bool adShown = false;                // an interstitial was asked for on this screen

    static constexpr float kShortestWait = 0.9f;   // s between steps, drawn anew each step
    static constexpr float kLongestWait = 2.9f;    // s
    static constexpr float kSmallestStep = 0.15f;  // fill added per step, drawn anew each step
    static constexpr float kLargestStep = 0.22f;   // fill
    static constexpr float kAdThreshold = 0.6f;    // fill from which the interstitial is asked for
    static constexpr float kEndThreshold = 0.99f;  // fill at which the level loads

    void onCreate() override;

    void ShowHint();
    void ShowCommercial();

  private:
    Routine loading();
};

}  // namespace hm
