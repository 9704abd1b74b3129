#pragma once
// Localised labels: BaseUILocalize turns a main text (a key or a literal) and argument texts
// into a label's text by one of five styles; UITextLocalize writes it to the text label of its
// object; the Lua variants format through the scripts' global "STRF". The text is localised when
// the component is created and when its style or a text is set, never on a language change.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/ScriptComponent.h"

namespace torvex {
class Text;
}

namespace vask {

class BaseUILocalize : public torvex::ScriptComponent {
public:
    enum class Style : int32_t { None = 0, Format = 1, CustomFormat = 2, Concat = 3, Join = 4 };

    // A key (resolved through L::Get) or, when `local`, a literal; a template record.
    class Text : public corelib::Object {
    public:
        Text() = default;
        Text(std::string t, bool isLocal) : text(std::move(t)), local(isLocal) {}
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        std::string text;
        bool local = false;
    };
    using TextPtr = std::shared_ptr<Text>;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    Style style() const noexcept { return mStyle; }
    // Re-localises when the value changes.
    void SetStyle(Style value);
    void SetText(const std::string& text, bool isLocal);
    // Nothing for an index outside the arguments.
    void SetText(int idx, const std::string& text, bool isLocal);
    // Computes the text and writes the label (nothing for an empty main text or a style above 4).
    void OnLocalize();

    // The record's text when local, else L::Get of it; null for no record.
    static std::optional<std::string> Resolve(const TextPtr& t);

    // The label's current text (null without a label), and its write.
    virtual std::optional<std::string> localText() const = 0;
    virtual void SetLocalText(const std::optional<std::string>& value) = 0;
    // The custom format of the resolved main text over the raw argument records; null keeps
    // the label's text. The base throws NotImplementedException.
    virtual std::optional<std::string> OnCustumFormat(const std::optional<std::string>& txt,
                                                      const std::vector<TextPtr>& args);

    void Awake() override;

    Style mStyle = Style::None;
    TextPtr mText;
    std::vector<TextPtr> mTexts;
};

// The label form: the text label of its own object, looked up when the component is created.
template <class Base>
class TextLocalizeOf : public Base {
public:
    std::optional<std::string> localText() const override;
    void SetLocalText(const std::optional<std::string>& value) override;
    void Awake() override;

    torvex::Ref<torvex::Text> mLabel;
};

class UITextLocalize : public TextLocalizeOf<BaseUILocalize> {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// The custom format calls the global Lua function "STRF" with the resolved main text and the
// resolved arguments and takes its one string result.
class LuaBaseUILocalize : public BaseUILocalize {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::optional<std::string> OnCustumFormat(const std::optional<std::string>& txt,
                                              const std::vector<TextPtr>& args) override;
};

class LuaUITextLocalize : public TextLocalizeOf<LuaBaseUILocalize> {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// Shows "V " and the application's version once and then removes itself, or the local clock
// as "HH:mm:ss" every frame.
class VersionOrTime : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void Start() override;
    void Update() override;

    bool isVersion = false;
    torvex::Ref<torvex::Text> lab;
};

const corelib::Type& StaticTypeOf(const BaseUILocalize::Style*);

}  // namespace vask
