#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace hm {

// A virtual input manager: axes and buttons by name, values -1..1.
// Devices (keyboard, gamepad, touch controls, the scenario runner) write; game code reads.
class InputManager {
public:
    float axis(const std::string& name) const;
    void setAxis(const std::string& name, float value);  // clamped to -1..1
    // A held value without the clamp: swipe amounts are pixels per frame.
    void setAxisUnclamped(const std::string& name, float value) { axes_[name].held = value; }
    // A value added for this frame only (mouse and swipe deltas), on top of the held value.
    void addAxisDelta(const std::string& name, float delta);

    bool button(const std::string& name) const;          // held
    bool buttonDown(const std::string& name) const;      // went down this frame
    bool buttonUp(const std::string& name) const;        // went up this frame
    // Went down since the last frame ended: the next frame will see it as buttonDown.
    bool pendingDown(const std::string& name) const;
    // Some button went down or up since the last frame ended.
    bool edgesPending() const { return edgesPending_; }
    // Some button went down or up for this frame.
    bool edgesThisFrame() const { return edgesThisFrame_; }
    void setButton(const std::string& name, bool down);
    // A key that stands in for an on-screen button took this frame's presses: nothing else (the
    // menu focus) acts on them as well, so one press does one thing.
    void claimPresses() { claimedFrame_ = edgeFrame_; }
    bool pressesClaimed() const { return claimedFrame_ == frame_; }

    // Called by the engine around each frame. Edges and deltas written between two frames
    // belong to the next one; deltas end with the frame that saw them.
    void beginFrame(uint64_t frame);
    void endFrame();
    void clear();

private:
    struct Button {
        bool held = false;
        uint64_t downFrame = UINT64_MAX;
        uint64_t upFrame = UINT64_MAX;
    };
    struct Axis {
        float held = 0;
        float delta = 0;
    };
    std::unordered_map<std::string, Axis> axes_;
    std::unordered_map<std::string, Button> buttons_;
    uint64_t frame_ = 0;
    uint64_t edgeFrame_ = 1;
    uint64_t claimedFrame_ = UINT64_MAX;
    bool edgesPending_ = false;  // the frame that edges set now belong to
    bool edgesThisFrame_ = false;
};

}  // namespace hm
