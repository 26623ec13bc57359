/*
 * Ties an options page's widgets to the process-wide desktop settings and input bindings, in both
 * directions. Start-up finds the widgets by name, sets the slider ranges, adds the listeners and
 * builds one binding row per rebindable action. A moved slider or toggle writes its settings field
 * and goes through changed(), which redraws the numbers and calls the desktopSettingsChanged()
 * hook. Filling the page runs the other way, with filling_ set so that changed() reports nothing.
 * A rebinding leaves a callback with the input router, and waiting_ holds the row until the
 * callback runs or stopWaiting() cancels it.
 */
#include "platform/settings/OptionsPage.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/settings/DesktopSettings.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Toggle.h"

namespace hm {

namespace {

// The actions a player rebinds, in the order of the rows (menu keys follow the arrows and stay).
constexpr Action kRebindable[] = {Action::MoveForward, Action::MoveBack, Action::MoveLeft, Action::MoveRight,
                                  Action::Run,         Action::Jump,     Action::Use,      Action::Eat,
                                  Action::Throw,       Action::Tasks,    Action::Help};
// Parallel to kRebindable: one index picks both the action and its name, so the two lists must
// keep the same length and order. The name is also part of the row object's name, as in "RowJump".
constexpr const char* kActionNames[] = {"Forward", "Back", "Left", "Right", "Run", "Jump",
                                        "Use",     "Eat",  "Throw", "Tasks", "Help"};
constexpr float kRowHeight = 50;

// The anchors alone place the label inside its parent, as fractions of the parent's area; the size
// adds nothing to them.
TextLabel* makeLabel(Object& parent, const std::string& name, const std::string& text, Vec2 anchorMin,
                     Vec2 anchorMax, TextAlignment align, float size) {
    Object* o = parent.createChild(name);
    auto* l = o->addComponent<TextLabel>();
    l->anchorMin = anchorMin;
    l->anchorMax = anchorMax;
    l->size = Vec2(0);
    l->text = text;
    l->alignment = align;
    l->fontSize = size;
    l->color = Vec3(0.88f, 0.83f, 0.74f);
    return l;
}

}  // namespace

// The hook is made on the first call and shared by the whole process. It is returned by reference
// so that a caller can assign it; until then it is empty, which changed() tests before calling.
std::function<void()>& desktopSettingsChanged() {
    static std::function<void()> hook;
    return hook;
}

// Null when either the row's "Slider" child or its component is missing; the callers test for
// that, so a page may leave a row out.
Slider* OptionsPage::slider(const char* row) {
    Object* o = object().findPath(std::string(row) + "/Slider");
    return o ? o->getComponent<Slider>() : nullptr;
}

// Unlike a slider, the toggle sits on the named object itself, not on a child.
Toggle* OptionsPage::toggle(const char* name) {
    Object* o = object().findPath(name);
    return o ? o->getComponent<Toggle>() : nullptr;
}

// The order matters: ranges are set before the listeners exist, so a value moved by a new range
// cannot reach the settings, and showValues() comes last, when the rows and labels it fills are
// there.
void OptionsPage::onStart() {
    mouseSpeed_ = slider("MouseSpeed");
    fieldOfView_ = slider("FieldOfView");
    brightness_ = slider("Brightness");
    stickSpeed_ = slider("StickSpeed");
    deadZone_ = slider("DeadZone");
    invertMouse_ = toggle("InvertMouse");
    invertPad_ = toggle("InvertPad");
    headBob_ = toggle("HeadBob");
    captions_ = toggle("Captions");
    fullscreen_ = toggle("Fullscreen");
    vsync_ = toggle("Vsync");
    if (Object* mark = object().findPath("Calibration/Mark")) calibrationMark_ = mark->getComponent<Image>();
    using D = DesktopSettings;
    auto range = [](Slider* s, float lo, float hi) {
        if (!s) return;
        s->setMinValue(lo);
        s->setMaxValue(hi);
    };
    range(mouseSpeed_, 0.01f, 0.3f);
    range(fieldOfView_, D::kMinFieldOfView, D::kMaxFieldOfView);
    range(brightness_, D::kMinBrightness, D::kMaxBrightness);
    range(stickSpeed_, D::kMinStickSpeed, D::kMaxStickSpeed);
    range(deadZone_, 0, D::kMaxDeadZone);
    // The mouse and the field of view say their numbers: a player compares them with other games.
    if (Object* row = object().findPath("MouseSpeed"))
        mouseValue_ = makeLabel(*row, "Value", "", {1, 0}, {1.22f, 1}, TextAlignment::Left, 30);
    if (Object* row = object().findPath("FieldOfView"))
        fovValue_ = makeLabel(*row, "Value", "", {1, 0}, {1.22f, 1}, TextAlignment::Left, 30);

    // One listener body serves every slider: the pointer to member says which field to write. The
    // field is captured by value, as this lambda's parameters are gone by the time a slider moves.
    auto onSlide = [this](Slider* s, float D::*field) {
        if (s) s->valueChanged.addListener([this, field](float v) {
            desktopSettings().*field = v;
            changed();
        });
    };
    onSlide(mouseSpeed_, &D::mouseDegreesPerCount);
    onSlide(fieldOfView_, &D::fieldOfView);
    onSlide(brightness_, &D::brightness);
    onSlide(stickSpeed_, &D::rightStickSpeed);
    onSlide(deadZone_, &D::stickDeadZone);
    auto onFlip = [this](Toggle* t, bool D::*field) {
        if (t) t->valueChanged.addListener([this, field](bool on) {
            desktopSettings().*field = on;
            changed();
        });
    };
    onFlip(invertMouse_, &D::invertMouseY);
    onFlip(invertPad_, &D::invertGamepadY);
    onFlip(headBob_, &D::headBob);
    onFlip(captions_, &D::captions);
    onFlip(fullscreen_, &D::fullscreen);
    onFlip(vsync_, &D::vsync);

    if (Object* list = object().findPath("Bindings")) {
        for (size_t i = 0; i < std::size(kRebindable); ++i) {
            Object* line = list->createChild(std::string("Row") + kActionNames[i]);
            auto* w = line->addComponent<Widget>();
            w->anchorMin = Vec2(0, 1);
            w->anchorMax = Vec2(1, 1);
            w->pivot = Vec2(0.5f, 1);
            // Rows hang from the list's top edge: row 2 starts at -100 and is 44 high, which
            // leaves a gap of 6 before row 3 at -150.
            w->position = Vec2(0, -float(i) * kRowHeight);
            w->size = Vec2(0, kRowHeight - 6);
            w->raycastTarget = false;
            makeLabel(*line, "Label", kActionNames[i], {0, 0}, {0.42f, 1}, TextAlignment::Left, 30);
            Object* b = line->createChild("Key");
            auto* button = b->addComponent<Button>();
            button->anchorMin = Vec2(0.45f, 0);
            button->anchorMax = Vec2(1, 1);
            button->size = Vec2(0);
            TextLabel* keys = makeLabel(*b, "Label", "", {0, 0}, {1, 1}, TextAlignment::Center, 28);
            // A copy per row, since the listener runs long after the loop has moved i on.
            const int row = int(i);
            button->clicked.addListener([this, row] { Rebind(row); });
            // The position in rows_ must equal the index the button's listener captured, as
            // Rebind() and bindingText() look the row up by it.
            rows_.push_back({kRebindable[i], button, keys});
        }
    }
    if (Object* c = object().findPath("Conflicts")) conflicts_ = c->getComponent<TextLabel>();
    if (Object* r = object().findPath("ResetButton"))
        if (auto* b = r->getComponent<Button>()) b->clicked.addListener([this] { ResetBindings(); });
    if (Object* r = object().findPath("CloseButton"))
        if (auto* b = r->getComponent<Button>()) b->clicked.addListener([this] { Close(); });
    showValues();
}

// The values are read again at each opening, so settings changed while the page was hidden show
// up.
void OptionsPage::Open() {
    object().setActive(true);
    showValues();
}

void OptionsPage::Close() {
    stopWaiting();
    object().setActive(false);
}

// The router must not call back into a page that is hidden or gone.
void OptionsPage::stopWaiting() {
    // Only a capture this page asked for is cancelled, and without an engine there is no router to
    // ask. A second call does nothing, which matters because Close() and onDisabled() can both
    // come here.
    if (waiting_ >= 0 && Engine::exists()) Engine::current().inputRouter().cancelCapture();
    waiting_ = -1;
}

// The page from the settings, without reporting it as a change.
void OptionsPage::showValues() {
    const DesktopSettings& s = desktopSettings();
    filling_ = true;
    auto set = [](Slider* sl, float v) {
        if (sl) sl->setValue(v);
    };
    set(mouseSpeed_, s.mouseDegreesPerCount);
    set(fieldOfView_, s.fieldOfView);
    set(brightness_, s.brightness);
    set(stickSpeed_, s.rightStickSpeed);
    set(deadZone_, s.stickDeadZone);
    auto flip = [](Toggle* t, bool on) {
        if (t) t->setIsOn(on);
    };
    flip(invertMouse_, s.invertMouseY);
    flip(invertPad_, s.invertGamepadY);
    flip(headBob_, s.headBob);
    flip(captions_, s.captions);
    flip(fullscreen_, s.fullscreen);
    flip(vsync_, s.vsync);
    filling_ = false;
    // These only write labels and a colour, so they can run with filling_ cleared. The calibration
    // needs its own call because changed() returned early during the filling.
    showBindings();
    showCalibration();
}

void OptionsPage::changed() {
    if (filling_) return;
    showCalibration();
    if (auto& hook = desktopSettingsChanged()) hook();
}

// The mark should be barely visible on its black square at the right brightness: it is drawn as
// the house's darkest lit corners come out at this gain.
void OptionsPage::showCalibration() {
    DesktopSettings& s = desktopSettings();
    char text[32];
    if (mouseValue_) {
        std::snprintf(text, sizeof text, "%.3f°", double(s.mouseDegreesPerCount));
        mouseValue_->text = text;
    }
    if (fovValue_) {
        std::snprintf(text, sizeof text, "%.0f°", double(s.fieldOfView));
        fovValue_->text = text;
    }
    // The gain is squared: brightness 1 gives 0.035, brightness 2 gives 0.035 * 4 = 0.14. The
    // clamp keeps the colour within 0 to 1.
    if (calibrationMark_) calibrationMark_->color = Vec3(std::clamp(0.035f * s.brightness * s.brightness, 0.0f, 1.0f));
}

// A row out of range gives an empty text and the waiting row gives the prompt. Otherwise the
// labels of all inputs bound to the action are joined with ", ", or "-" stands for none.
std::string OptionsPage::bindingText(int row) const {
    if (row < 0 || size_t(row) >= rows_.size()) return "";
    if (row == waiting_) return "Press a key or button (back: keep)";
    std::string out;
    for (const std::string& input : inputBindings().inputsFor(rows_[size_t(row)].action)) {
        if (!out.empty()) out += ", ";
        out += inputLabel(input);
    }
    return out.empty() ? "-" : out;
}

std::string OptionsPage::conflictText() const {
    std::string out;
    for (const BindingConflict& c : inputBindings().conflicts()) {
        if (!out.empty()) out += "; ";
        out += inputLabel(c.input) + ": " + actionInfo(c.first).name + " and " + actionInfo(c.second).name;
    }
    return out.empty() ? "" : "Conflicts: " + out;
}

// Every row is redrawn, not just the one that changed: if a second row starts waiting, the first
// must lose its prompt.
void OptionsPage::showBindings() {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].keys) rows_[i].keys->text = bindingText(int(i));
    if (conflicts_) conflicts_->text = conflictText();
}

void OptionsPage::Rebind(int row) {
    if (row < 0 || size_t(row) >= rows_.size()) return;
    waiting_ = row;
    showBindings();
    const Action action = rows_[size_t(row)].action;
    engine().inputRouter().captureNext([this, action](const std::string& input) {
        // Cleared first, or the showBindings() below would draw the prompt again.
        waiting_ = -1;
        // The back key (Escape, B) keeps the binding: it is the way out of waiting, never bound here.
        const std::vector<Action> of = inputBindings().actionsOf(input);
        if (std::find(of.begin(), of.end(), Action::Back) == of.end()) {
            // The live table changes first, then its copy in the settings, then the router;
            // changed() comes last so that the hook sees settings that already hold the new
            // binding.
            inputBindings().rebind(action, input);
            desktopSettings().bindings = inputBindings();
            engine().inputRouter().refresh();
            changed();
        }
        // Runs on both paths, so the prompt also goes away when the binding was kept.
        showBindings();
    });
}

// The waiting ends first, so that a key pressed later cannot be bound on top of the restored
// defaults.
void OptionsPage::ResetBindings() {
    stopWaiting();
    inputBindings().resetToDefaults();
    desktopSettings().bindings = inputBindings();
    engine().inputRouter().refresh();
    changed();
    showBindings();
}

// Makes the operations callable by name; Rebind takes the row index, so 5 stands for Jump.
void registerOptionsPageTypes(Registry& r) {
    r.add<OptionsPage>("OptionsPage")
        .operation("Open", &OptionsPage::Open)
        .operation("Close", &OptionsPage::Close)
        .operation("ResetBindings", &OptionsPage::ResetBindings)
        .operation("Rebind", &OptionsPage::Rebind);
}

}  // namespace hm
