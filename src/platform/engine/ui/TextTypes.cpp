// Run-time types of the text widget, the layout element and the content-size fitter, with their
// serialized fields, and their registration as component classes.

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextComponents.h"

namespace torvex {

const corelib::Type& Text::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Text>("Torvex.Text", kEngineModule)
                                        .Base<MaskableGraphic>()
                                        .Property("m_Text", &Text::text, &Text::SetText)
                                        .Property("m_Font", &Text::font, &Text::SetFont)
                                        .Property("m_FontSize", &Text::fontSize, &Text::SetFontSize)
                                        .Property("m_LineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
                                        .Property("m_RichText", &Text::supportRichText, &Text::SetSupportRichText)
                                        .Done();
    return t;
}
const corelib::Type* Text::GetType() const noexcept { return &StaticType(); }

const corelib::Type& LayoutElement::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LayoutElement>("Torvex.LayoutElement", kEngineModule)
            .Base<Behaviour>()
            .Property("m_MinWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
            .Property("m_MinHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
            .Property("m_PreferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth)
            .Property("m_PreferredHeight", &LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight)
            .Property("m_FlexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth)
            .Property("m_FlexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight)
            .Property("m_LayoutPriority", &LayoutElement::layoutPriority, &LayoutElement::SetLayoutPriority)
            .Done();
    return t;
}
const corelib::Type* LayoutElement::GetType() const noexcept { return &StaticType(); }

const corelib::Type& ContentSizeFitter::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<ContentSizeFitter>("Torvex.ContentSizeFitter", kEngineModule)
            .Base<ScriptComponent>()
            .Done();
    return t;
}
const corelib::Type* ContentSizeFitter::GetType() const noexcept { return &StaticType(); }

void RegisterTextComponents() {
    ComponentClasses::Register<Text>();
    ComponentClasses::Register<LayoutElement>();
    ComponentClasses::Register<ContentSizeFitter>();
}

}  // namespace torvex
