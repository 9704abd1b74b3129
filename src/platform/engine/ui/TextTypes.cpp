// Run-time types of the text widget, the layout element and the content-size fitter, with their
// serialized fields, and their registration as component classes.

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextComponents.h"

namespace torvex {

namespace {
// Module name handed to each type registration below.
constexpr std::string_view kModule = kEngineModule;

// Called by both the text widget and the content-size fitter before they register their own
// fields, so whichever is asked for first sets up the enums for both.
void RegisterEnums() {
    // The initializer of a function-local static runs once, even with several threads calling, and
    // later calls pass straight through.
    static const bool done = [] {
        // Each label is a plain string next to its enumerator. Renaming the enumerator in C++
        // leaves the label as it was, so the two can be changed separately.
        corelib::Type::Register<FontStyle>("Torvex.FontStyle", kModule)
            .EnumValue("Normal", FontStyle::Normal)
            .EnumValue("Bold", FontStyle::Bold)
            .EnumValue("Italic", FontStyle::Italic)
            .EnumValue("BoldAndItalic", FontStyle::BoldAndItalic)
            .Done();
        // The generator works out row and column from the numeric values by dividing by 3, so the
        // enumerators behind these labels must keep their order.
        corelib::Type::Register<TextAnchor>("Torvex.TextAnchor", kModule)
            .EnumValue("UpperLeft", TextAnchor::UpperLeft)
            .EnumValue("UpperCenter", TextAnchor::UpperCenter)
            .EnumValue("UpperRight", TextAnchor::UpperRight)
            .EnumValue("MiddleLeft", TextAnchor::MiddleLeft)
            .EnumValue("MiddleCenter", TextAnchor::MiddleCenter)
            .EnumValue("MiddleRight", TextAnchor::MiddleRight)
            .EnumValue("LowerLeft", TextAnchor::LowerLeft)
            .EnumValue("LowerCenter", TextAnchor::LowerCenter)
            .EnumValue("LowerRight", TextAnchor::LowerRight)
            .Done();
        corelib::Type::Register<HorizontalWrapMode>("Torvex.HorizontalWrapMode", kModule)
            .EnumValue("Wrap", HorizontalWrapMode::Wrap)
            .EnumValue("Overflow", HorizontalWrapMode::Overflow)
            .Done();
        // "Overflow" is also a label of the horizontal mode, so a label has meaning only together
        // with its enum type.
        corelib::Type::Register<VerticalWrapMode>("Torvex.VerticalWrapMode", kModule)
            .EnumValue("Truncate", VerticalWrapMode::Truncate)
            .EnumValue("Overflow", VerticalWrapMode::Overflow)
            .Done();
        // The nested C++ enum is registered under a dotted name that includes its owner.
        corelib::Type::Register<ContentSizeFitter::FitMode>("Torvex.ContentSizeFitter.FitMode", kModule)
            .EnumValue("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
            .EnumValue("MinSize", ContentSizeFitter::FitMode::MinSize)
            .EnumValue("PreferredSize", ContentSizeFitter::FitMode::PreferredSize)
            .Done();
        return true;
    }();
    (void)done;
}
}  // namespace

// Serialized fields are data members, which templates set.
const corelib::Type& Text::StaticType() {
    // Comes first because the style, alignment and overflow fields below have these enum types.
    RegisterEnums();
    // Fields are bound by member pointer under names that differ from most of the members, such as
    // "m_FontSize" for fontSize_. A write through such a pointer skips the setter, so it marks
    // nothing dirty. The generators and the two state flags are left out, being working state of
    // the running widget. A new setting needs a line here and one in CopyFieldsFrom.
    static const corelib::Type& t = corelib::Type::Register<Text>("Torvex.Text", kModule)
                                        .Base<MaskableGraphic>()
                                        .Field("m_Text", &Text::m_Text)
                                        .Field("m_Font", &Text::font_)
                                        .Field("m_FontSize", &Text::fontSize_)
                                        .Field("m_FontStyle", &Text::fontStyle_)
                                        .Field("m_LineSpacing", &Text::lineSpacing_)
                                        .Field("m_Alignment", &Text::alignment_)
                                        .Field("m_RichText", &Text::richText_)
                                        .Field("m_HorizontalOverflow", &Text::hOverflow_)
                                        .Field("m_VerticalOverflow", &Text::vOverflow_)
                                        .Done();
    return t;
}
// Virtual, so code holding a base pointer gets the type of the actual object. The first call
// registers the type if nothing has asked for it before.
const corelib::Type* Text::GetType() const noexcept { return &StaticType(); }

const corelib::Type& LayoutElement::StaticType() {
    // No enum registration is needed first, as none of the enums above is used by these fields.
    // The static reference keeps the result of the single registration, so repeated calls return
    // the same object.
    static const corelib::Type& t = corelib::Type::Register<LayoutElement>("Torvex.LayoutElement", kModule)
                                        .Base<Behaviour>()
                                        .Field("m_MinWidth", &LayoutElement::minWidth_)
                                        .Field("m_MinHeight", &LayoutElement::minHeight_)
                                        .Field("m_PreferredWidth", &LayoutElement::preferredWidth_)
                                        .Field("m_PreferredHeight", &LayoutElement::preferredHeight_)
                                        .Field("m_FlexibleWidth", &LayoutElement::flexibleWidth_)
                                        .Field("m_FlexibleHeight", &LayoutElement::flexibleHeight_)
                                        .Field("m_LayoutPriority", &LayoutElement::layoutPriority_)
                                        .Done();
    return t;
}
const corelib::Type* LayoutElement::GetType() const noexcept { return &StaticType(); }

const corelib::Type& ContentSizeFitter::StaticType() {
    // The two fit fields use the nested FitMode enum. The call also registers the text enums,
    // which does no harm as it happens once.
    RegisterEnums();
    static const corelib::Type& t = corelib::Type::Register<ContentSizeFitter>("Torvex.ContentSizeFitter", kModule)
                                        .Base<ScriptComponent>()
                                        .Field("m_HorizontalFit", &ContentSizeFitter::horizontalFit_)
                                        .Field("m_VerticalFit", &ContentSizeFitter::verticalFit_)
                                        .Done();
    return t;
}
const corelib::Type* ContentSizeFitter::GetType() const noexcept { return &StaticType(); }

// Meant to be called explicitly; nothing in this code runs it at static initialization.
void RegisterTextComponents() {
    // The same run-once static as for the enums, which is what makes a second call do nothing. A
    // new component class of this group has to be added inside the lambda.
    static const bool done = [] {
        ComponentClasses::Register<Text>();
        ComponentClasses::Register<LayoutElement>();
        ComponentClasses::Register<ContentSizeFitter>();
        return true;
    }();
    (void)done;
}

}  // namespace torvex
