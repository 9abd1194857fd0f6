/*
 * Ties the UI's enums and components to the names content uses for them. The enum tables stand at
 * namespace scope, and RegisterUiTypes then describes each type as a chain of field names and
 * member pointers. Image and Text take the shared drawing fields through Base, whereas the three
 * controls list the Selectable fields themselves. The strings are separate from the C++ names, so
 * renaming a member leaves its content name as it was.
 */
#include "engine/ui/register.h"

#include "engine/content/component_types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

// Each string repeats its enumerator's name. A new enumerator has no content name until it gets an
// entry in its table here.
DUCKRAIL_ENUM_NAMES(CanvasScaleMode,
                    {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                     {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}})
DUCKRAIL_ENUM_NAMES(ScreenMatchMode, {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                      {"Expand", ScreenMatchMode::Expand},
                                      {"Shrink", ScreenMatchMode::Shrink}})
DUCKRAIL_ENUM_NAMES(Sprite, {{"None", Sprite::None},
                             {"Rectangle", Sprite::Rectangle},
                             {"RoundedRectangle", Sprite::RoundedRectangle},
                             {"Circle", Sprite::Circle},
                             {"Ring", Sprite::Ring},
                             {"Heart", Sprite::Heart},
                             {"Crosshair", Sprite::Crosshair},
                             {"Arrow", Sprite::Arrow},
                             {"Hand", Sprite::Hand},
                             {"HitMarker", Sprite::HitMarker}})
DUCKRAIL_ENUM_NAMES(ImageType, {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}})
DUCKRAIL_ENUM_NAMES(FillMethod, {{"Horizontal", FillMethod::Horizontal},
                                 {"Vertical", FillMethod::Vertical},
                                 {"Radial360", FillMethod::Radial360}})
DUCKRAIL_ENUM_NAMES(TextAnchor, {{"UpperLeft", TextAnchor::UpperLeft},
                                 {"UpperCenter", TextAnchor::UpperCenter},
                                 {"UpperRight", TextAnchor::UpperRight},
                                 {"MiddleLeft", TextAnchor::MiddleLeft},
                                 {"MiddleCenter", TextAnchor::MiddleCenter},
                                 {"MiddleRight", TextAnchor::MiddleRight},
                                 {"LowerLeft", TextAnchor::LowerLeft},
                                 {"LowerCenter", TextAnchor::LowerCenter},
                                 {"LowerRight", TextAnchor::LowerRight}})

void RegisterUiTypes() {
  // A plain record, not a component: it is registered with RecordType and has no place on an
  // object by itself.
  RecordType<UiBinding>("UiBinding")
      .Field("target", &UiBinding::target)
      .Field("component", &UiBinding::component)
      .Field("method", &UiBinding::method);

  ComponentType<UiRect>("UiRect")
      .Field("anchorMin", &UiRect::anchorMin)
      .Field("anchorMax", &UiRect::anchorMax)
      .Field("pivot", &UiRect::pivot)
      .Field("anchoredPosition", &UiRect::anchoredPosition)
      .Field("sizeDelta", &UiRect::sizeDelta);

  // The fields of both scale modes are registered side by side; which of them count depends on
  // scaleMode and screenMatchMode.
  ComponentType<Canvas>("Canvas")
      .Field("scaleMode", &Canvas::scaleMode)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("screenMatchMode", &Canvas::screenMatchMode)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("sortOrder", &Canvas::sortOrder);

  // Graphic is abstract, so this entry serves to hold the fields its derived types share. Its
  // shown flag is left out, being private state that changes through SetShown.
  ComponentType<Graphic>("Graphic")
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget);

  // The content name is Image although the class is UiImage. fillAmount and cornerRadius carry no
  // Range, since drawing limits them: an amount of 1.5 paints as full, and a radius stops at half
  // the shorter side.
  ComponentType<UiImage>("Image")
      .Base<Graphic>()
      .Field("sprite", &UiImage::sprite)
      .Field("type", &UiImage::type)
      .Field("fillMethod", &UiImage::fillMethod)
      .Field("fillOrigin", &UiImage::fillOrigin)
      .Field("fillClockwise", &UiImage::fillClockwise)
      .Field("fillAmount", &UiImage::fillAmount)
      .Field("preserveAspect", &UiImage::preserveAspect)
      .Field("cornerRadius", &UiImage::cornerRadius);

  ComponentType<Text>("Text")
      .Base<Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize, Range(0, 1000))
      .Field("bold", &Text::bold)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("richText", &Text::richText)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("outlineWidth", &Text::outlineWidth)
      .Field("outlineColor", &Text::outlineColor);

  // Selectable has no registration of its own here, so its four fields are repeated for Button,
  // Toggle and Slider. A new shared field has to be added to all three chains. Click is the one
  // method registered by name in this function.
  ComponentType<Button>("Button")
      .Field("interactable", &Selectable::interactable)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor)
      .Field("sound", &Selectable::sound)
      .Field("onPress", &Button::onPress)
      .Field("onRelease", &Button::onRelease)
      .Field("onClick", &Button::onClick)
      .Method("Click", &Button::Click);

  ComponentType<Toggle>("Toggle")
      .Field("interactable", &Selectable::interactable)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor)
      .Field("sound", &Selectable::sound)
      .Field("isOn", &Toggle::isOn)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged);

  // value is declared with the range 0 to 1, unlike the image's fillAmount, which is registered
  // without one.
  ComponentType<Slider>("Slider")
      .Field("interactable", &Selectable::interactable)
      .Field("pressedColor", &Selectable::pressedColor)
      .Field("disabledColor", &Selectable::disabledColor)
      .Field("sound", &Selectable::sound)
      .Field("value", &Slider::value, Range(0, 1))
      .Field("fill", &Slider::fill)
      .Field("handle", &Slider::handle)
      .Field("onValueChanged", &Slider::onValueChanged);
}

}  // namespace duckrail
