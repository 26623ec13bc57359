#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace hm {

// Named float and bool parameters that the procedural motions on the same object (DoorSwing,
// FigureGait) read each frame they step; a change wakes one resting until then. Game code only
// sets parameters; unknown names read as 0 / false.
class AnimationController : public Component {
  public:
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    bool hasParameter(const std::string& name) const;

  private:
    struct Parameter {
        std::string name;
        float number = 0;
        bool flag = false;
    };
    void changed();  // wakes what rests on the object until the parameters change
    Parameter* find(const std::string& name);
    const Parameter* find(const std::string& name) const;
    std::vector<Parameter> parameters_;  // a handful per object: a list beats a map
};

}  // namespace hm
