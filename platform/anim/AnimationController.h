#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace hm {

// Named float and bool parameters that the procedural motions on the same object (DoorSwing,
// FigureGait) read every frame. Game code only sets parameters; unknown names read as 0 / false.
class AnimationController : public Component {
  public:
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    bool hasParameter(const std::string& name) const;
    // Changes whenever a parameter changes, so a reader may skip a frame in which none did.
    uint64_t version() const { return version_; }

  private:
    struct Parameter {
        std::string name;
        float number = 0;
        bool flag = false;
    };
    Parameter* find(const std::string& name);
    const Parameter* find(const std::string& name) const;
    std::vector<Parameter> parameters_;  // a handful per object: a list beats a map
    uint64_t version_ = 1;  // never 0, which a reader may keep for "not read yet"
};

}  // namespace hm
