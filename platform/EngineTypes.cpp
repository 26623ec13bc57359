/*
 * Fills the one process-wide registry by handing it to each engine folder's register function in
 * turn.
 */
#include "platform/EngineTypes.h"

#include "platform/anim/AnimationTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/RenderTypes.h"
#include "platform/settings/OptionsPage.h"
#include "platform/widgets/ButtonShortcut.h"
#include "platform/widgets/DeviceInUse.h"
#include "platform/widgets/FocusNavigator.h"
#include "platform/widgets/WidgetTypes.h"

namespace hm {

// Each engine folder declares its own register function; one line per folder here.

void registerEngineTypes() {
    // The same registry object goes to each call below, so a new engine folder needs its own call
    // here as well as its include above.
    Registry& r = Registry::global();
    registerAudioTypes(r);
    registerRenderTypes(r);
    registerWidgetTypes(r);
    registerShortcutTypes(r);
    registerFocusTypes(r);
    registerDeviceTypes(r);
    registerOptionsPageTypes(r);
    registerNavigationTypes(r);
    registerPhysicsTypes(r);
    registerAnimationTypes(r);
}

}  // namespace hm
