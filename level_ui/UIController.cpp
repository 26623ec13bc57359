#include "level_ui/UIController.h"

namespace hm {

// The record's references are scene data; its windows, pause and restart behaviour come with
// the level UI controller's own steps.

}  // namespace hm
