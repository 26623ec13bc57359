/*
 * Binds the front end's component types, fields and operations to the text names by which scene
 * data and calls by name reach them. The strings are therefore a contract with the content files:
 * renaming a C++ member is harmless while its string stays, but changing a string breaks the
 * scenes that use it. Helpers that only C++ calls, such as UnlockLevelButtons, are left out.
 */
#include "front_end/FrontEndTypes.h"

#include "front_end/ControlTypeScript.h"
#include "front_end/LoadGame.h"
#include "front_end/LocalScript.h"
#include "front_end/Logo.h"
#include "front_end/MainMenuScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Toggle.h"

namespace hm {

void registerFrontEndTypes(Registry& r) {
    using M = MainMenuScript;
    // A scene value for musicSource does not last: onCreate replaces it with the AudioSource on
    // the menu's own object. The other fields are not looked up in code, so the scene has to
    // supply them.
    r.add<M>("MainMenuScript")
        .field("musicSlider", &M::musicSlider)
        .field("musicOffToggle", &M::musicOffToggle)
        .field("optionsWindow", &M::optionsWindow)
        .field("generalMenu", &M::generalMenu)
        .field("levelButtons", &M::levelButtons)
        .field("languageButtons", &M::languageButtons)
        .field("musicSource", &M::musicSource)
        .field("joystickButton", &M::joystickButton)
        .field("swipeButton", &M::swipeButton)
        .field("quitWindow", &M::quitWindow)
        .operation("CheckStartSettings", &M::CheckStartSettings)
        .operation("UpdateLanguage", &M::UpdateLanguage)
        .operation("SetLanguage", &M::SetLanguage)
        .operation("LoadLevel", &M::LoadLevel)
        .operation("OpenStartGameWindow", &M::OpenStartGameWindow)
        .operation("OpenGeneralMenu", &M::OpenGeneralMenu)
        .operation("OpenOptionsWindow", &M::OpenOptionsWindow)
        .operation("CloseOptionsWindow", &M::CloseOptionsWindow)
        .operation("VoteApp", &M::VoteApp)
        .operation("OtherApps", &M::OtherApps)
        .operation("QuitGame", &M::QuitGame)
        .operation("AskQuit", &M::AskQuit)
        .operation("CloseQuitWindow", &M::CloseQuitWindow)
        .operation("ChangeContr", &M::ChangeContr)
        .operation("SetActiveContrTypeSign", &M::SetActiveContrTypeSign)
        .operation("ChooseSwContr", &M::ChooseSwContr)
        .operation("ChooseJoystContr", &M::ChooseJoystContr);

    // Here onCreate overwrites two of the fields, musicSource and adShown, whatever the scene
    // gives them. The loading routine is not an operation; it starts by itself at creation.
    r.add<LoadGame>("LoadGame")
        .field("progressBar", &LoadGame::progressBar)
        .field("musicSource", &LoadGame::musicSource)
        .field("hints", &LoadGame::hints)
        .field("adShown", &LoadGame::adShown)
        .operation("ShowHint", &LoadGame::ShowHint)
        .operation("ShowCommercial", &LoadGame::ShowCommercial);

    r.add<Logo>("Logo");
    // LoadMainMenu is private, and its address can be taken here only because MainMenuLoad names
    // this function as a friend. The string must match the one given to scheduleCall.
    r.add<MainMenuLoad>("MainMenuLoad").operation("LoadMainMenu", &MainMenuLoad::LoadMainMenu);

    using C = ControlTypeScript;
    r.add<C>("ControlTypeScript")
        .field("joystickButton", &C::joystickButton)
        .field("swipeButton", &C::swipeButton)
        .field("swipeControls", &C::swipeControls)
        .field("joystickControls", &C::joystickControls)
        .operation("ChooseSwContr", &C::ChooseSwContr)
        .operation("ChooseJoystContr", &C::ChooseJoystContr)
        .operation("ChangeContr", &C::ChangeContr)
        .operation("SetActiveContrTypeSign", &C::SetActiveContrTypeSign);

    // The string "UpdateLang" must match the one LocalScript schedules and cancels. label is
    // looked up again each time the component is enabled.
    r.add<LocalScript>("LocalScript")
        .field("texts", &LocalScript::texts)
        .field("label", &LocalScript::label)
        .operation("UpdateLang", &LocalScript::UpdateLang);
}

}  // namespace hm
