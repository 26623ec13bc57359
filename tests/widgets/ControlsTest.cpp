/*
 * Tests the interactive widgets without pointer input: listener lists, sliders, buttons, toggles,
 * image fill and label alignment. Values go in either through setters or by field name through the
 * registry, as scene data does. Setters report a change at once, while fields written during play
 * on a slider or toggle are settled and reported at the next frame. Tests with bindings register
 * the Recorder type first, because a binding finds its component and operation by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Toggle.h"
#include "tests/widgets/WidgetFixture.h"

namespace hm {
namespace {

using test::place;
using test::UiScene;

// What scene data binds widgets to: an operation without and one with an int argument.
struct Recorder : Component {
    // Optional and not owned. Listeners in a test write to the same list, so the order of binding
    // and listener can be read from it.
    std::vector<std::string>* journal = nullptr;
    int pings = 0;
    std::vector<int> counts;
    void Ping() {
        ++pings;
        if (journal) journal->push_back("binding");
    }
    void Count(int n) {
        counts.push_back(n);
        if (journal) journal->push_back("binding " + std::to_string(n));
    }
};

void registerRecorder() {
    Registry::global()
        .add<Recorder>("Recorder")
        .operation("Ping", &Recorder::Ping)
        .operation("Count", &Recorder::Count);
}

// Sets a field the way the scene builder does: by name, through the registry.
void setField(Component& c, const std::string& field, const Value& v) {
    // typeid looks through the reference to the actual class, so a Slider passed as a Component
    // finds the Slider's fields.
    const TypeInfo* type = Registry::global().find(typeid(c));
    ASSERT_NE(type, nullptr);
    const FieldInfo* f = type->field(field);
    ASSERT_NE(f, nullptr) << field;
    std::string error;
    // A refused value comes back as false with a reason in error. The ASSERT then leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(f->set(c, v, error)) << field << ": " << error;
}

TEST(ListenerListTest, CalledInOrderAddedAndRemovedByIdOrAll) {
    ListenerList<int> list;
    std::vector<std::string> heard;
    int a = list.addListener([&](int v) { heard.push_back("a" + std::to_string(v)); });
    int b = list.addListener([&](int v) { heard.push_back("b" + std::to_string(v)); });
    list.addListener([&](int v) { heard.push_back("c" + std::to_string(v)); });
    EXPECT_NE(a, b);
    list.invoke(1);
    EXPECT_TRUE(list.removeListener(b));
    EXPECT_FALSE(list.removeListener(b));
    // No listener has the id 0, so a variable that starts at 0 can stand for "none yet".
    EXPECT_FALSE(list.removeListener(0));
    list.invoke(2);
    list.removeAllListeners();
    list.invoke(3);
    // The first call reaches all three listeners, the second skips the removed b, and the third
    // finds the list empty.
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(list.listenerCount(), 0u);
}

TEST(ListenerListTest, ChangesDuringACallApplyAtOnceToRemovalsAndNextTimeToAdditions) {
    ListenerList<> list;
    std::vector<std::string> heard;
    // Captured by reference and filled in below, after the first listener is added but before the
    // list is called, so that listener sees the real id.
    int second = 0;
    list.addListener([&] {
        heard.push_back("first");
        list.removeListener(second);
        // Growing the list while this one runs must not move it.
        for (int i = 0; i < 100; ++i) list.addListener([&] { heard.push_back("late"); });
    });
    second = list.addListener([&] { heard.push_back("second"); });
    int self = 0;
    self = list.addListener([&] {
        heard.push_back("self");
        list.removeListener(self);
    });
    list.invoke();
    // "second" is missing because it was removed before its turn came. The hundred late listeners
    // are missing because additions wait for the next call.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "self"}));
    heard.clear();
    list.removeAllListeners();
    list.invoke();
    EXPECT_TRUE(heard.empty());
}

TEST(SliderTest, ValueStaysClampedThroughEverySetAndListenersHearOnlyChanges) {
    struct Case {
        const char* name;
        // The setters in a case are joined by commas, which run strictly from left to right.
        std::function<void(Slider&)> steps;
        float value;
        // Every value reported, in order. A step that leaves the value as it was adds nothing.
        std::vector<float> heard;
    };
    // Comparisons with NaN are false, so a clamp made of comparisons alone would let it through.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // A new slider is at 0 and runs from 0 to 1, which is why most cases raise the maximum first.
    // The case with the limits the wrong way round shows both ends at work: a minimum of 10 with
    // the maximum still 1 bounds the value to 1 to 10, so it moves from 0 to 1; a maximum of 2
    // moves it to 2; setting 20 stops at 10. Changing a limit or turning on whole numbers thus
    // reports a change when it moves the value.
    Case cases[] = {
        {"value beyond the maximum", [](Slider& s) { s.setMaxValue(10), s.setValue(12); }, 10, {10}},
        {"value below the minimum that clamps to the value it has",
         [](Slider& s) { s.setMaxValue(10), s.setValue(-3); },
         0,
         {}},
        {"maximum lowered below the value",
         [](Slider& s) { s.setMaxValue(10), s.setValue(8), s.setMaxValue(3); },
         3,
         {8, 3}},
        {"minimum raised above the value",
         [](Slider& s) { s.setMaxValue(10), s.setValue(2), s.setMinValue(6); },
         6,
         {2, 6}},
        {"the same value twice", [](Slider& s) { s.setMaxValue(10), s.setValue(4), s.setValue(4); }, 4, {4}},
        {"set without notifying, then the same value",
         [](Slider& s) { s.setMaxValue(10), s.setValueWithoutNotify(7), s.setValue(7); },
         7,
         {}},
        {"whole numbers round, and a value rounding to the same is silent",
         [](Slider& s) { s.setMaxValue(10), s.setWholeNumbers(true), s.setValue(3.4f), s.setValue(3.2f); },
         3,
         {3}},
        {"turning whole numbers on rounds the value",
         [](Slider& s) { s.setMaxValue(10), s.setValue(6.6f), s.setWholeNumbers(true); },
         7,
         {6.6f, 7}},
        {"limits given the wrong way round still bound it",
         [](Slider& s) { s.setMinValue(10), s.setMaxValue(2), s.setValue(20); },
         10,
         {1, 2, 10}},
        {"not a number is refused",
         [](Slider& s) { s.setValue(0.5f), s.setValue(nan), s.setMaxValue(nan); },
         0.5f,
         {0.5f}},
    };
    for (auto& c : cases) {
        Slider slider;
        std::vector<float> heard;
        slider.valueChanged.addListener([&](float v) { heard.push_back(v); });
        c.steps(slider);
        EXPECT_FLOAT_EQ(slider.value(), c.value) << c.name;
        EXPECT_EQ(heard, c.heard) << c.name;
    }
}

TEST(SliderTest, FieldsWrittenBySceneDataInAnyOrderAreSettledAtCreationAndAsChangesLater) {
    UiScene ui;
    Slider* slider = nullptr;
    std::vector<float> heard;
    ui.build = [&](Scene&, Object& canvas) {
        // The listener is attached before any field is written, so a report of the starting value
        // would be caught.
        slider = place<Slider>(canvas, "Volume", Vec2(0), Vec2(400, 40));
        slider->valueChanged.addListener([&](float v) { heard.push_back(v); });
        // The value comes before the maximum that allows it.
        setField(*slider, "value", 7.0f);
        // If each write were clamped at once, the 7 would already have been cut to the initial
        // maximum of 1.
        setField(*slider, "maxValue", 10.0f);
        setField(*slider, "wholeNumbers", true);
    };
    ASSERT_TRUE(ui.load());
    EXPECT_FLOAT_EQ(slider->value(), 7);
    EXPECT_FLOAT_EQ(slider->maxValue(), 10);
    EXPECT_TRUE(heard.empty()) << "the starting value is no change";

    // A script writes the field while the game runs: the next frame clamps and reports it.
    setField(*slider, "value", 25.0f);
    ui.frame();
    // Clamped from 25 to 10, and the listener hears the settled value, not the one written.
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(heard, std::vector<float>{10});
    setField(*slider, "maxValue", 4.5f);
    ui.frame();
    // The slider is set to whole numbers, and 5 would lie above the new maximum of 4.5, so the
    // value ends at 4.
    EXPECT_FLOAT_EQ(slider->value(), 4);
    EXPECT_EQ(heard, (std::vector<float>{10, 4}));
}

TEST(ButtonTest, ClickDoesNothingWhenHiddenDisabledOrNotInteractable) {
    struct Case {
        const char* name;
        std::function<void(Button&)> make;
        bool clicks;
    };
    Case cases[] = {
        {"shown and interactable", [](Button&) {}, true},
        {"its object hidden", [](Button& b) { b.object().setActive(false); }, false},
        {"a parent hidden", [](Button& b) { b.object().parent()->setActive(false); }, false},
        {"the component disabled", [](Button& b) { b.setEnabled(false); }, false},
        {"not interactable", [](Button& b) { b.interactable = false; }, false},
        {"removed", [](Button& b) { b.object().removeAfter(0); }, false},
    };
    for (auto& c : cases) {
        UiScene ui;
        Button* button = nullptr;
        ui.build = [&](Scene&, Object& canvas) {
            // An extra level between canvas and button, so that one case can hide the parent
            // without touching the button itself.
            Object* panel = canvas.createChild("Panel");
            button = place<Button>(*panel, "Ok", Vec2(0), Vec2(200, 80));
        };
        ASSERT_TRUE(ui.load());
        int clicks = 0;
        button->clicked.addListener([&] { ++clicks; });
        c.make(*button);
        // Lets a frame pass between the change and the click.
        ui.frame();
        EXPECT_EQ(button->click(), c.clicks) << c.name;
        EXPECT_EQ(button->press(), c.clicks) << c.name;
        // press() was called too, yet the count stays at 1: pressing alone does not raise a click.
        EXPECT_EQ(clicks, c.clicks ? 1 : 0) << c.name;
    }
}

TEST(ButtonTest, ListenersAddedAndRemovedAtRunTime) {
    // The button works on a bare object here, with no scene or canvas around it.
    Object holder("Ok");
    auto* button = holder.addComponent<Button>();
    std::vector<int> heard;
    int first = button->clicked.addListener([&] { heard.push_back(1); });
    button->clicked.addListener([&] { heard.push_back(2); });
    button->clicked.addListener([&] { heard.push_back(3); });
    EXPECT_TRUE(button->click());
    EXPECT_TRUE(button->clicked.removeListener(first));
    EXPECT_TRUE(button->click());
    button->clicked.removeAllListeners();
    // True although nobody listens any more: the result says whether the button accepted the
    // click, not whether it was heard.
    EXPECT_TRUE(button->click());
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 2, 3}));
}

TEST(ButtonTest, SceneDataBindingCallsTheRegisteredOperationBeforeTheListeners) {
    registerRecorder();
    struct Case {
        const char* name;
        const char* operation;
        bool hasArgument;
        int argument;
        std::vector<std::string> journal;
    };
    // The argument counts only when its flag is set and the operation takes one. Count with 7 but
    // without the flag therefore gets 0, and Ping ignores the 3 it is given.
    Case cases[] = {
        {"no argument", "Ping", false, 0, {"binding", "listener"}},
        {"an int argument", "Count", true, 7, {"binding 7", "listener"}},
        {"an int operation without an argument gets 0", "Count", false, 7, {"binding 0", "listener"}},
        {"an argument for an operation that takes none is dropped", "Ping", true, 3, {"binding", "listener"}},
    };
    for (auto& c : cases) {
        UiScene ui;
        Button* button = nullptr;
        Recorder* recorder = nullptr;
        std::vector<std::string> journal;
        ui.build = [&](Scene& s, Object& canvas) {
            Object* target = s.createObject("Menu");
            recorder = target->addComponent<Recorder>();
            recorder->journal = &journal;
            button = place<Button>(canvas, "Play", Vec2(0), Vec2(200, 80));
            // A binding has three parts: the target object, the name of a component type on it,
            // and the name of an operation registered for that type.
            setField(*button, "onClickTarget", target);
            setField(*button, "onClickComponent", std::string("Recorder"));
            setField(*button, "onClickOperation", std::string(c.operation));
            setField(*button, "onClickHasArgument", c.hasArgument);
            setField(*button, "onClickArgument", c.argument);
            button->clicked.addListener([&] { journal.push_back("listener"); });
        };
        ASSERT_TRUE(ui.load());
        EXPECT_TRUE(button->click()) << c.name;
        // Also proves the order: the binding runs before the listener, although the listener was
        // added while the scene was being built.
        EXPECT_EQ(journal, c.journal) << c.name;
    }
}

TEST(ButtonTest, BrokenBindingIsLoggedAndTheListenersStillRun) {
    registerRecorder();
    // Which object the binding points to: one with a Recorder, one without, or none at all.
    enum class Target { WithRecorder, Bare, None };
    struct Case {
        const char* name;
        const char* component;
        const char* operation;
        Target target;
        const char* logged;
    };
    Case cases[] = {
        {"unknown operation", "Recorder", "Launch", Target::WithRecorder, "no operation"},
        {"unknown component type", "Launcher", "Ping", Target::WithRecorder, "no component type"},
        {"the target lacks the component", "Recorder", "Ping", Target::Bare, "no such component"},
        {"no target", "Recorder", "Ping", Target::None, "no target"},
        {"a target but no operation", "Recorder", "", Target::WithRecorder, "no operation named"},
    };
    // The cases log errors on purpose. They are kept off stderr but can still be read through
    // loggedLines().
    setLogToStderr(false);
    for (auto& c : cases) {
        UiScene ui;
        Button* button = nullptr;
        Recorder* recorder = nullptr;
        ui.build = [&](Scene& s, Object& canvas) {
            Object* withRecorder = s.createObject("Menu");
            recorder = withRecorder->addComponent<Recorder>();
            Object* bare = s.createObject("Bare");
            button = place<Button>(canvas, "Play", Vec2(0), Vec2(200, 80));
            button->onClickTarget = c.target == Target::WithRecorder ? withRecorder
                                    : c.target == Target::Bare       ? bare
                                                                     : nullptr;
            button->onClickComponent = c.component;
            button->onClickOperation = c.operation;
        };
        ASSERT_TRUE(ui.load());
        int clicks = 0;
        button->clicked.addListener([&] { ++clicks; });
        // Drops what loading the scene may have logged, so the single line expected below comes
        // from the click.
        clearLoggedLines();
        // A broken binding does not make the click fail; the button still accepts it and calls its
        // listeners.
        EXPECT_TRUE(button->click()) << c.name;
        EXPECT_EQ(clicks, 1) << c.name;
        EXPECT_EQ(recorder->pings, 0) << c.name;
        // An ASSERT, because the next lines read the first entry and must not run on an empty
        // list.
        ASSERT_EQ(loggedLines().size(), 1u) << c.name;
        EXPECT_NE(loggedLines()[0].find(c.logged), std::string::npos) << loggedLines()[0];
        // The message names the button's object in quotes, so the faulty one can be found in the
        // scene.
        EXPECT_NE(loggedLines()[0].find("\"Play\""), std::string::npos) << loggedLines()[0];
    }
    setLogToStderr(true);
}

TEST(ButtonTest, HoldButtonReportsPressAndReleaseAndLetsGoWhenHidden) {
    UiScene ui;
    Button* run = nullptr;
    ui.build = [&](Scene&, Object& canvas) { run = place<Button>(canvas, "Run", Vec2(0), Vec2(120, 120)); };
    ASSERT_TRUE(ui.load());
    std::vector<std::string> heard;
    run->pressed.addListener([&] { heard.push_back("pressed"); });
    run->released.addListener([&] { heard.push_back("released"); });
    EXPECT_TRUE(run->press());
    EXPECT_FALSE(run->press()) << "already held";
    EXPECT_TRUE(run->held());
    EXPECT_EQ(run->visualState(), VisualState::Pressed);
    EXPECT_TRUE(run->release());
    EXPECT_FALSE(run->release()) << "not held";
    EXPECT_TRUE(run->press());
    // interactable is checked when a press begins but not when it ends; otherwise the button would
    // be stuck in the held state.
    run->interactable = false;
    EXPECT_TRUE(run->release()) << "a button greyed out while held still lets go";
    run->interactable = true;
    EXPECT_TRUE(run->press());
    // Hiding lets go at once, without waiting for a frame, and is what produces the last
    // "released" in the list.
    run->object().setActive(false);
    EXPECT_FALSE(run->held());
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed", "released", "pressed", "released", "pressed",
                                               "released"}));
}

TEST(ToggleTest, ReportsOnlyChangesToListenersAndItsBinding) {
    registerRecorder();
    UiScene ui;
    Toggle* toggle = nullptr;
    Recorder* recorder = nullptr;
    ui.build = [&](Scene& s, Object& canvas) {
        recorder = s.createObject("Options")->addComponent<Recorder>();
        toggle = place<Toggle>(canvas, "Sound", Vec2(0), Vec2(80, 80));
        setField(*toggle, "isOn", true);  // the starting state, reported to no one
        setField(*toggle, "onChangeTarget", &recorder->object());
        setField(*toggle, "onChangeComponent", std::string("Recorder"));
        setField(*toggle, "onChangeOperation", std::string("Count"));
    };
    ASSERT_TRUE(ui.load());
    std::vector<bool> heard;
    toggle->valueChanged.addListener([&](bool on) { heard.push_back(on); });
    EXPECT_TRUE(toggle->isOn());
    toggle->setIsOn(true);
    // The toggle starts on and the setter before changed nothing, so this click turns it off and
    // is the first report.
    EXPECT_TRUE(toggle->click());
    toggle->setIsOn(false);
    toggle->setIsOnWithoutNotify(true);
    // Silent, because the call before already turned it on without notifying. The click that
    // follows turns it off and is the second report.
    toggle->setIsOn(true);
    EXPECT_TRUE(toggle->click());
    toggle->interactable = false;
    EXPECT_FALSE(toggle->click());
    EXPECT_EQ(heard, (std::vector<bool>{false, false}));
    // The bound operation receives the new state as an int, 0 for off and 1 for on, without an
    // argument being set in the scene data.
    EXPECT_EQ(recorder->counts, (std::vector<int>{0, 0}));

    // A script writing the field is a change too, seen at the next frame.
    setField(*toggle, "isOn", true);
    ui.frame();
    EXPECT_EQ(heard, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(recorder->counts, (std::vector<int>{0, 0, 1}));
}

TEST(ImageTest, FillAmountStaysWithinZeroAndOneHoweverItIsSet) {
    Object holder("Bar");
    auto* image = holder.addComponent<Image>();
    image->setFillAmount(1.5f);
    EXPECT_EQ(image->fillAmount(), 1.0f);
    image->setFillAmount(-0.2f);
    EXPECT_EQ(image->fillAmount(), 0.0f);
    // Fields can be looked up by name only once the widget types are in the registry.
    registerWidgetTypes(Registry::global());
    setField(*image, "fillAmount", 3.0f);
    // Clamped as part of the write itself, with no frame in between, unlike a slider's value.
    EXPECT_EQ(image->fillAmount(), 1.0f);
    setField(*image, "fillMethod", std::string("radial"));
    EXPECT_EQ(image->fillMethod, FillMethod::Radial);

    std::string error;
    // The field is set directly here because setField() would count the expected refusal as a test
    // failure.
    const FieldInfo* method = Registry::global().find("Image")->field("fillMethod");
    EXPECT_FALSE(method->set(*image, std::string("diagonal"), error));
    EXPECT_NE(error.find("diagonal"), std::string::npos);
    // A refused name leaves the field as it was.
    EXPECT_EQ(image->fillMethod, FillMethod::Radial);
}

TEST(TextLabelTest, AlignmentNamesMapToPlacesAndUnknownOnesAreRefused) {
    registerWidgetTypes(Registry::global());
    Object holder("Title");
    auto* label = holder.addComponent<TextLabel>();
    struct Case {
        const char* name;
        int horizontal, vertical;
    };
    // Horizontal places run from -1 at the left to 1 at the right, vertical ones from -1 at the
    // bottom to 1 at the top, and 0 is the centre of either. So "bottom-right" is 1 and -1.
    Case cases[] = {{"top-left", -1, 1},     {"top", 0, 1},     {"top-right", 1, 1},
                    {"left", -1, 0},         {"center", 0, 0},  {"right", 1, 0},
                    {"bottom-left", -1, -1}, {"bottom", 0, -1}, {"bottom-right", 1, -1}};
    for (auto& c : cases) {
        setField(*label, "alignment", std::string(c.name));
        EXPECT_EQ(horizontalPlace(label->alignment), c.horizontal) << c.name;
        EXPECT_EQ(verticalPlace(label->alignment), c.vertical) << c.name;
        // The way back from value to name has to give the same spelling that was read in.
        EXPECT_STREQ(textAlignmentName(label->alignment), c.name);
    }
    std::string error;
    // "middle" is not a name for the centre; only the nine names above were expected to work, and
    // this one has to be turned down.
    EXPECT_FALSE(
        Registry::global().find("TextLabel")->field("alignment")->set(*label, std::string("middle"), error));
    EXPECT_FALSE(label->raycastTarget) << "labels let pointers through to what they label";
}

}  // namespace
}  // namespace hm
