/*
 * Implements a drop-down control: a list of options, a current index mirrored in a caption, and a
 * pop-up list built on demand. Show copies the template under the root canvas, makes one row per
 * option and puts a full-size blocker behind the list. Choosing a row goes through OnItemChosen to
 * Set, which clamps, refreshes the caption and raises the event, and then Hide removes list and
 * blocker. The references list_ and blocker_ are the only record of the open state. The template
 * itself stays inactive and serves as the source of the copies.
 */
#include <algorithm>
#include <optional>

#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"

namespace torvex {

namespace {

// Behind an open list, over the whole root canvas: a press on it closes the list.
class DropdownBlocker : public Behaviour, public IPointerDownHandler {
public:
    // Registered when the first blocker needs it, not in RegisterControlComponents.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<DropdownBlocker>("Torvex.DropdownBlocker", "Torvex").Base<Behaviour>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    // The event data is ignored, so a press of any button closes the list. Hide also destroys the
    // object this handler runs on, so nothing should touch members after the call.
    void OnPointerDown(PointerEventData&) override {
        if (Dropdown* d = owner.Get()) d->Hide();
    }
    Ref<Dropdown> owner;
};

// The place of `node` below `root`, as child indices from the root down.
std::vector<int> PathBelow(const Transform* root, const Transform* node) {
    // Indices are collected from the node upwards and then reversed: child 2 of child 0 of the
    // root is pushed as 2, 0 and returned as 0, 2. A node equal to the root gives an empty path. A
    // node outside the root would give its path from the top of the scene, so callers make sure it
    // lies below.
    std::vector<int> path;
    for (const Transform* t = node; t && t != root; t = t->parent()) path.push_back(t->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

// The counterpart of PathBelow, applied to a copy of the same hierarchy. An empty path returns the
// root itself, and an index that does not fit gives null instead of a wrong object.
Transform* Follow(Transform* root, const std::vector<int>& path) {
    Transform* t = root;
    for (int i : path) {
        if (!t || i < 0 || i >= t->childCount()) return nullptr;
        t = t->GetChild(i);
    }
    return t;
}

bool Below(const Transform* root, const Transform* node) {
    for (const Transform* t = node; t; t = t->parent())
        if (t == root) return true;
    return false;
}

// The search starts at the object itself and passes over canvases that are inactive or disabled.
Canvas* RootCanvasAbove(Transform* t) {
    for (; t; t = t->parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) continue;
        if (auto c = o->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c->rootCanvas();
    }
    return nullptr;
}

}  // namespace

Dropdown::Dropdown() : onValueChanged_(std::make_shared<UiEvent>()) {}

Dropdown::~Dropdown() = default;

void Dropdown::SetOptions(std::vector<std::shared_ptr<DropdownOption>> options) {
    // Null entries are dropped because Show dereferences each option unchecked.
    std::erase(options, nullptr);
    options_ = std::move(options);
    Set(value_, false);
    // Set returns early when the index stays the same, yet the text behind that index may be new,
    // so the caption is refreshed here in any case.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options_.push_back(std::make_shared<DropdownOption>(t));
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::Set(int v, bool notify) {
    // The size is cast to int before the subtraction, since an unsigned 0 - 1 would wrap. An empty
    // list gives max(0, -1) = 0, which keeps the clamp range valid.
    const int last = std::max(0, static_cast<int>(options_.size()) - 1);
    v = std::clamp(v, 0, last);
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    // Listeners run last, so they already see the new value and caption. Choosing the current
    // option again returned above and raises no event.
    if (notify) onValueChanged_->Invoke(corelib::Value(v));
}

void Dropdown::RefreshShownValue() {
    const DropdownOption* o =
        value_ >= 0 && value_ < static_cast<int>(options_.size()) ? options_[static_cast<size_t>(value_)].get() : nullptr;
    if (Text* t = captionText_.Get(); t && Alive(captionText_)) t->SetText(o ? o->text : std::string());
    if (Image* i = captionImage_.Get(); i && Alive(captionImage_)) {
        i->SetSprite(o ? o->image : Ref<Sprite>());
        i->SetEnabled(o && o->image);
    }
}

Text* Dropdown::captionText() const { return captionText_.Get(); }
void Dropdown::SetCaptionText(Text* t) {
    captionText_ = Ref<Text>(t);
    RefreshShownValue();
}
Image* Dropdown::captionImage() const { return captionImage_.Get(); }
void Dropdown::SetCaptionImage(Image* i) {
    captionImage_ = Ref<Image>(i);
    RefreshShownValue();
}
RectTransform* Dropdown::templateRect() const { return template_.Get(); }
void Dropdown::SetTemplate(RectTransform* t) {
    template_ = Ref<RectTransform>(t);
    if (t && t->sceneObject()) t->sceneObject()->SetActive(false);
}
Text* Dropdown::itemText() const { return itemText_.Get(); }
void Dropdown::SetItemText(Text* t) { itemText_ = Ref<Text>(t); }
Image* Dropdown::itemImage() const { return itemImage_.Get(); }
void Dropdown::SetItemImage(Image* i) { itemImage_ = Ref<Image>(i); }

// There is no separate flag: the control counts as open while list_ still resolves to an object.
bool Dropdown::IsExpanded() const { return static_cast<bool>(list_.Get()); }

void Dropdown::Show() {
    if (IsExpanded() || !IsActive() || !IsInteractable()) return;
    RectTransform* tpl = template_.Get();
    if (!tpl || !Alive(template_) || !tpl->sceneObject()) {
        Log::Warning("The dropdown template is not assigned.", this);
        return;
    }
    Canvas* root = RootCanvasAbove(transform());
    if (!root) return;
    SceneObject* tplObj = tpl->sceneObject();
    // The item: the object with the template's first toggle.
    auto itemToggle = tplObj->GetComponentInChildren<Toggle>(true);
    if (!itemToggle) {
        Log::Warning("The dropdown template has no item with a toggle.", this);
        return;
    }
    Transform* itemOrig = itemToggle->transform();
    // itemText_ and itemImage_ refer to objects in the template, not in its copies. Their places
    // are therefore recorded as index paths, which Follow can apply to each new row.
    const auto itemPath = PathBelow(tpl, itemOrig);
    auto textPath = Alive(itemText_) && Below(itemOrig, itemText_->transform())
                        ? std::optional(PathBelow(itemOrig, itemText_->transform()))
                        : std::nullopt;
    auto imagePath = Alive(itemImage_) && Below(itemOrig, itemImage_->transform())
                         ? std::optional(PathBelow(itemOrig, itemImage_->transform()))
                         : std::nullopt;

    // The blocker first, then the list above it, both last under the root canvas.
    auto blocker = SceneObject::Create("Blocker");
    auto brt = blocker->AddComponent<RectTransform>();
    brt->SetParent(root->transform(), false);
    brt->SetAnchorMin({0, 0});
    brt->SetAnchorMax({1, 1});
    brt->SetSizeDelta({0, 0});
    // Fully transparent, but still a graphic: the ray cast only considers graphics, so without it
    // the blocker would receive no press.
    blocker->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0});
    blocker->AddComponent<DropdownBlocker>()->owner = Ref<Dropdown>(this);
    blocker_ = blocker;

    Ref<SceneObject> list = Instantiate(tplObj, root->transform(), true);
    list->SetName("Dropdown List");
    // Stored before the rows are filled, so Hide can remove the list even if the code below
    // returns early.
    list_ = list;
    Transform* itemCopy = Follow(list->transform(), itemPath);
    if (!itemCopy) return;
    auto* itemRect = dynamic_cast<RectTransform*>(itemCopy);
    // Rows are stacked downwards by the height of the first one: with height 20 and a first y of
    // -10 they land at -10, -30 and -50. The start is read before the loop, as row 0 is the copied
    // item itself.
    const float step = itemRect ? itemRect->rect().height : 0.0f;
    const Vec2 first = itemRect ? itemRect->anchoredPosition() : Vec2{};
    for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
        Transform* item = itemCopy;
        if (i > 0) item = Instantiate(itemCopy->sceneObject(), itemCopy->parent(), false)->transform();
        const DropdownOption& o = *options_[static_cast<size_t>(i)];
        item->sceneObject()->SetName("Item " + std::to_string(i) + ": " + o.text);
        if (auto* r = dynamic_cast<RectTransform*>(item)) r->SetAnchoredPosition({first.x, first.y - step * i});
        if (textPath)
            if (Transform* t = Follow(item, *textPath))
                if (auto text = t->sceneObject()->GetComponent<Text>()) text->SetText(o.text);
        if (imagePath)
            if (Transform* t = Follow(item, *imagePath))
                if (auto image = t->sceneObject()->GetComponent<Image>()) {
                    image->SetSprite(o.image);
                    image->SetEnabled(static_cast<bool>(o.image));
                }
        if (auto toggle = item->sceneObject()->GetComponent<Toggle>()) {
            toggle->SetIsOnWithoutNotify(i == value_);
            // The listener holds a Ref instead of this, so a row that outlives the dropdown does
            // nothing. The toggle's new value is ignored: switching the current row off also
            // counts as choosing it.
            Ref<Dropdown> self(this);
            toggle->onValueChanged().AddListener([self, i](const corelib::Value&) {
                if (Dropdown* d = self.Get()) d->OnItemChosen(i);
            });
        }
    }
    // Without options the one copied row would remain with the template's content, so it is
    // hidden.
    if (options_.empty()) itemCopy->sceneObject()->SetActive(false);
    list->SetActive(true);
}

void Dropdown::OnItemChosen(int index) {
    // The event is raised while the list is still open, so a listener sees IsExpanded() as true.
    SetValue(index);
    Hide();
}

void Dropdown::Hide() {
    if (SceneObject* l = list_.Get()) Destroy(l, 0.0f);
    if (SceneObject* b = blocker_.Get()) Destroy(b, 0.0f);
    // Clearing the references at once makes IsExpanded false straight away, whenever the objects
    // themselves go. With nothing open the whole method has no effect.
    list_ = {};
    blocker_ = {};
}

void Dropdown::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }
void Dropdown::OnCancel(BaseEventData&) { Hide(); }

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    // SetTemplate already switches the template off, but one assigned through the m_Template field
    // has not passed through it.
    if (RectTransform* t = template_.Get(); t && Alive(template_) && t->sceneObject()) t->sceneObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // List and blocker hang under the root canvas, not under this object, so they would stay on
    // screen if they were not removed here.
    Hide();
    Selectable::OnDisable();
}

}  // namespace torvex
