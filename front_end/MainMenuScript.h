#pragma once
#include <cstdint>
#include <vector>

#include "game/GameValues.h"
#include "platform/core/Component.h"

namespace hm {

class AudioSource;
class Button;
class Object;
class Slider;
class Toggle;

// The main menu: first-run settings, the menu music and its slider, level selection unlocked by
// progress, the options window with the language and control-scheme buttons, store pages, quit.
// Its operations are bound to the menu scene's buttons.
class MainMenuScript : public Component {
  public:
    // The level to load next, for the whole process.
    static inline int32_t& SelectedLevel = hm::SelectedLevel;

    Slider* musicSlider = nullptr;         // menu music volume, 0..1
    Toggle* musicOffToggle = nullptr;      // while on, holds the music slider at 0
    Object* optionsWindow = nullptr;       // music, language and control scheme
    Object* generalMenu = nullptr;         // hiding it reveals the level selection
    std::vector<Button*> levelButtons;     // element i starts level i + 1; first child: unlocked look
    std::vector<Button*> languageButtons;  // element i picks language i; first child: chosen mark
    AudioSource* musicSource = nullptr;    // taken from this object at creation
    Button* joystickButton = nullptr;      // second child: chosen mark
    Button* swipeButton = nullptr;         // second child: chosen mark
    Object* quitWindow = nullptr;          // "Quit?" with its two answers, where the back key asks

    void onCreate() override;
    void onUpdate() override;

    void CheckStartSettings();
    void UpdateLanguage();
    void SetLanguage(int language);
    void LoadLevel(int level);
    void OpenStartGameWindow();
    void OpenGeneralMenu();
    void OpenOptionsWindow();
    void CloseOptionsWindow();
    void VoteApp();
    void OtherApps();
    void QuitGame();
    // The back key on the general menu: quits, or first asks where the back key asks.
    void AskQuit();
    void CloseQuitWindow();
    // The control scheme, as far as the menu shows it.
    void ChangeContr();
    void SetActiveContrTypeSign();
    void ChooseSwContr();
    void ChooseJoystContr();

  private:
    void UnlockLevelButtons();
    void setMusicVolume(float volume);
};

}  // namespace hm
