/*
 * Fills a Registry with the widget types, tying each quoted name to a C++ member so that scene
 * data can reach it by text. Two template helpers add the fields that types have in common, and
 * each registration then chains its own fields and operations onto the builder they hand back.
 * Nothing is kept here between calls: all results go into the registry passed in. The strings are
 * the outward names, so a member can be renamed freely while its string must stay as existing data
 * spells it.
 */
#include "platform/widgets/WidgetTypes.h"

#include "platform/core/Reflection.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/TouchControls.h"

namespace hm {

namespace {
// The layout every widget type shares.
template <class T>
TypeBuilder<T>& layoutFields(TypeBuilder<T>& b) {
    // The value type is spelled out because these pointers belong to Widget, not T, and must
    // convert to members of the derived type. T therefore has to be Widget or derive from it.
    return b.template field<Vec2>("anchorMin", &Widget::anchorMin)
        .template field<Vec2>("anchorMax", &Widget::anchorMax)
        .template field<Vec2>("pivot", &Widget::pivot)
        .template field<Vec2>("position", &Widget::position)
        .template field<Vec2>("size", &Widget::size)
        .template field<bool>("raycastTarget", &Widget::raycastTarget);
}
// Adds interactable after the six layout fields, for types deriving from InteractiveWidget.
// Returning the builder of T, not of the base, lets callers go on with T's own members.
template <class T>
TypeBuilder<T>& controlFields(TypeBuilder<T>& b) {
    return layoutFields(b).template field<bool>("interactable", &InteractiveWidget::interactable);
}
}  // namespace

void registerWidgetTypes(Registry& r) {
    r.add<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortOrder", &Canvas::sortOrder);

    // The builder is a named variable because the helpers take a non-const reference, which cannot
    // bind to a temporary.
    auto widget = r.add<Widget>("Widget");
    layoutFields(widget);

    auto image = r.add<Image>("Image");
    layoutFields(image)
        .field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("alpha", &Image::alpha)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount_);

    auto label = r.add<TextLabel>("TextLabel");
    layoutFields(label)
        .field("text", &TextLabel::text)
        .field("textKey", &TextLabel::textKey)
        .field("fontSize", &TextLabel::fontSize)
        .field("color", &TextLabel::color)
        .field("alpha", &TextLabel::alpha)
        .field("alignment", &TextLabel::alignment);

    auto button = r.add<Button>("Button");
    // Each of the three events has the same five fields, so Button ends up with 7 shared + 15 own
    // = 22.
    controlFields(button)
        .field("onClickTarget", &Button::onClickTarget)
        .field("onClickComponent", &Button::onClickComponent)
        .field("onClickOperation", &Button::onClickOperation)
        .field("onClickArgument", &Button::onClickArgument)
        .field("onClickHasArgument", &Button::onClickHasArgument)
        .field("onPressTarget", &Button::onPressTarget)
        .field("onPressComponent", &Button::onPressComponent)
        .field("onPressOperation", &Button::onPressOperation)
        .field("onPressArgument", &Button::onPressArgument)
        .field("onPressHasArgument", &Button::onPressHasArgument)
        .field("onReleaseTarget", &Button::onReleaseTarget)
        .field("onReleaseComponent", &Button::onReleaseComponent)
        .field("onReleaseOperation", &Button::onReleaseOperation)
        .field("onReleaseArgument", &Button::onReleaseArgument)
        .field("onReleaseHasArgument", &Button::onReleaseHasArgument)
        .operation("Click", &Button::clickOperation)
        .operation("Press", &Button::pressOperation)
        .operation("Release", &Button::releaseOperation);

    auto toggle = r.add<Toggle>("Toggle");
    // The change event has no argument fields, unlike Button's events.
    controlFields(toggle)
        .field("isOn", &Toggle::isOn_)
        .field("onChangeTarget", &Toggle::onChangeTarget)
        .field("onChangeComponent", &Toggle::onChangeComponent)
        .field("onChangeOperation", &Toggle::onChangeOperation)
        .operation("Click", &Toggle::clickOperation)
        .operation("SetIsOn", &Toggle::setIsOnOperation);

    auto slider = r.add<Slider>("Slider");
    // These bind to the stored members themselves, not to setters such as setValue.
    controlFields(slider)
        .field("minValue", &Slider::minValue_)
        .field("maxValue", &Slider::maxValue_)
        .field("value", &Slider::value_)
        .field("wholeNumbers", &Slider::wholeNumbers_);

    auto joystick = r.add<Joystick>("Joystick");
    // Joystick and SwipeArea take only the layout fields, so neither gets an interactable field
    // here.
    layoutFields(joystick)
        .field("horizontalAxis", &Joystick::horizontalAxis)
        .field("verticalAxis", &Joystick::verticalAxis)
        .field("radius", &Joystick::radius)
        .field("knob", &Joystick::knob);

    auto swipe = r.add<SwipeArea>("SwipeArea");
    layoutFields(swipe)
        .field("horizontalAxis", &SwipeArea::horizontalAxis)
        .field("verticalAxis", &SwipeArea::verticalAxis);
}

}  // namespace hm
