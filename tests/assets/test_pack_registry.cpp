// The texture pack registry: registering holders, the settings, the rebuild that runs in the
// player's end-of-frame phase, and the packable sprite.

#include "assets/ISpriteHolder.h"
#include "assets/PackableSprite.h"
#include "core/EmptyCmp.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Sprite.h"
#include "test_pack_fixture.h"

namespace pack_test {
namespace {

using Holders = std::vector<std::shared_ptr<Holder>>;

// Both halves are checked because a holder is painted from the pair: a cleared page with a
// leftover matrix, or the reverse, would not count as unpacked.
bool IsUnpacked(const Holder& h) { return h.page.Get() == nullptr && h.matrix == PackTexture::MATRIX_ZERO; }

TEST_F(PackTest, TwoHoldersOfOneTextureShareOneEntry) {
    auto tex = Pattern(40, 40);
    auto a = MakeHolder(tex), b = MakeHolder(tex);
    ASSERT_TRUE(PackTexture::Add(a));
    auto page = PackTexture::GetPack(0)->texture();
    // Read after the first Add has painted, so a second paint of the shared texture would raise
    // the count and fail the comparison below.
    const int painted = page->restoreHintCount();
    ASSERT_TRUE(PackTexture::Add(b));
    EXPECT_EQ(page->restoreHintCount(), painted);  // nothing painted
    EXPECT_EQ(PackTexture::entryCount(), 1u);
    EXPECT_EQ(b->page.Get(), a->page.Get());
    EXPECT_EQ(b->matrix, a->matrix);
    // Entries are looked up by the texture's instance id, which is why the two holders meet in one
    // entry; its count of 2 is a plus b.
    auto e = PackTexture::FindEntry(tex->GetInstanceID());
    EXPECT_EQ(e->refCount(), 2);
    // A repeated Add keeps one slot for the holder.
    ASSERT_TRUE(PackTexture::Add(b));
    EXPECT_EQ(e->refCount(), 2);
}

TEST_F(PackTest, RefusedHolders) {
    // The width is one pixel past the limit of 512 and the height is tiny: one side that is too
    // long is enough for a refusal.
    auto big = MakeHolder(Plain(513, 10));
    EXPECT_FALSE(PackTexture::Add(big));
    EXPECT_EQ(big->calls, 0);  // never registered: no callback
    EXPECT_FALSE(PackTexture::IsRegistered(big.get()));

    // A registered holder whose texture grows past the limit is unpacked.
    auto h = MakeHolder(Plain(64, 64));
    ASSERT_TRUE(PackTexture::Add(h));
    // Swapping the texture does not tell the registry anything. The next Add sees the new height
    // of 513, takes back the page the holder already had and drops its registration, so a false
    // result here also changes the holder.
    h->tex = Plain(10, 513);
    EXPECT_FALSE(PackTexture::Add(h));
    EXPECT_TRUE(IsUnpacked(*h));
    EXPECT_FALSE(PackTexture::IsRegistered(h.get()));

    // Four more refusals: a holder that is not packable, one that is no longer alive, one without
    // a texture, and a null pointer. None of them leaves a callback behind.
    auto off = MakeHolder(Plain(8, 8));
    off->canPack = false;
    EXPECT_FALSE(PackTexture::Add(off));
    auto gone = MakeHolder(Plain(8, 8));
    gone->alive = false;
    EXPECT_FALSE(PackTexture::Add(gone));
    auto none = MakeHolder(Ref<torvex::Texture>());
    EXPECT_FALSE(PackTexture::Add(none));
    // The cast gives the null the raw pointer type, the form in which component holders are added.
    EXPECT_FALSE(PackTexture::Add(static_cast<vask::IPackable*>(nullptr)));
    EXPECT_EQ(off->calls + gone->calls + none->calls, 0);
}

TEST_F(PackTest, RemoveUnregistersAndUnpacks) {
    auto never = MakeHolder(Plain(8, 8));
    // Removing a holder that was never added does nothing, not even an unpack callback.
    PackTexture::Remove(never);
    EXPECT_EQ(never->calls, 0);

    auto h = MakeHolder(Plain(8, 8));
    ASSERT_TRUE(PackTexture::Add(h));
    // Remove undoes the holder's side at once, page and matrix included, but leaves the texture's
    // entry on the page. A lookup by texture id can therefore find an entry that has no holder.
    PackTexture::Remove(h);
    EXPECT_TRUE(IsUnpacked(*h));
    EXPECT_FALSE(PackTexture::IsRegistered(h.get()));
    // The entry keeps its place until a trim.
    EXPECT_NE(PackTexture::FindEntry(h->tex->GetInstanceID()), nullptr);
}

TEST_F(PackTest, SettingsAreRoundedAndClamped) {
    // Sizes end on a power of two inside their range: 1500 becomes 1024 and 300 becomes 256, while
    // 4096 is cut to 2048 and 100 is lifted to 1024. Padding is held to 0 through 8 and the page
    // quantity to 1 through 8, without rounding.
    struct Case {
        void (*set)(int);
        int (*get)();
        int in, out;
    } cases[] = {
        {PackTexture::SetPackTextureSize, PackTexture::PackTextureSize, 1500, 1024},
        {PackTexture::SetPackTextureSize, PackTexture::PackTextureSize, 4096, 2048},
        {PackTexture::SetPackTextureSize, PackTexture::PackTextureSize, 100, 1024},
        {PackTexture::SetTextureMaxSize, PackTexture::TextureMaxSize, 300, 256},
        {PackTexture::SetTextureMaxSize, PackTexture::TextureMaxSize, 1000, 512},
        {PackTexture::SetTextureMaxSize, PackTexture::TextureMaxSize, 0, 8},
        {PackTexture::SetPadding, PackTexture::Padding, -3, 0},
        {PackTexture::SetPadding, PackTexture::Padding, 20, 8},
        {PackTexture::SetMaxPackQty, PackTexture::MaxPackQty, 20, 8},
        {PackTexture::SetMaxPackQty, PackTexture::MaxPackQty, 0, 1},
    };
    for (const auto& c : cases) {
        c.set(c.in);
        EXPECT_EQ(c.get(), c.out) << c.in;
    }
}

TEST_F(PackTest, WhichSettingsRequestARebuild) {
    PackTexture::SetPackTextureSize(2048);
    EXPECT_FALSE(PackTexture::reBuildPending());  // unchanged
    // Neither a new padding nor a higher page quantity asks for a rebuild. The 6 set here also
    // matters further down, where 2 has to be a reduction.
    PackTexture::SetPadding(3);
    PackTexture::SetMaxPackQty(6);  // raised
    EXPECT_FALSE(PackTexture::reBuildPending());
    // The cases run in order on the same settings, so each value must differ from the one in force
    // when its turn comes: 2048 to 1024 for the page, a limit of 128, and 6 to 2 pages.
    struct Case {
        const char* what;
        void (*change)();
    } cases[] = {
        {"page size", [] { PackTexture::SetPackTextureSize(1024); }},
        {"texture limit", [] { PackTexture::SetTextureMaxSize(128); }},
        {"fewer pages", [] { PackTexture::SetMaxPackQty(2); }},
    };
    for (const auto& c : cases) {
        // Right after a rebuild (the tag is up), these still force one.
        PackTexture::ReBuild();
        Frame();
        // The tag is what makes the next plain ReBuild a no-op. Without it the check that nothing
        // is pending would prove nothing about the forced path.
        ASSERT_TRUE(PackTexture::reBuildTag()) << c.what;
        PackTexture::ReBuild();
        EXPECT_FALSE(PackTexture::reBuildPending()) << c.what;
        // The setter gets past the tag that has just blocked ReBuild, because pages laid out under
        // the old setting no longer match it.
        c.change();
        EXPECT_TRUE(PackTexture::reBuildPending()) << c.what;
        // Runs the forced rebuild, so the next case does not start with one already pending.
        Frame();
        EXPECT_FALSE(PackTexture::reBuildPending()) << c.what;
    }
}

class Probe : public torvex::ScriptComponent {
public:
    // The flag starts false and is copied during the late update, so the test fails both when the
    // rebuild runs too early and when this method is not reached.
    void LateUpdate() override { pendingInLateUpdate = PackTexture::reBuildPending(); }
    bool pendingInLateUpdate = false;
};

TEST_F(PackTest, RebuildRunsAtTheEndOfTheFrameLargestFirst) {
    Holders hs;
    // The sides are deliberately out of order: the largest, 300, is added second and sits at index
    // 1, so adding order and size order give different layouts.
    for (int side : {16, 300, 64, 200}) hs.push_back(MakeHolder(Pattern(side, side, side)));
    for (auto& h : hs) ASSERT_TRUE(PackTexture::Add(h));
    PackTexture::ReBuild();
    ASSERT_TRUE(PackTexture::reBuildPending());
    // A pending rebuild is represented by a scene object with a known name, whose EmptyCmp
    // component is its visible part. The object disappears again once the routine has ended.
    auto host = torvex::SceneObject::Find(PackTexture::REBUILD_OBJECT);
    ASSERT_TRUE(torvex::Alive(host));
    EXPECT_TRUE(torvex::Alive(host->GetComponent<vask::EmptyCmp>()));
    // Not before the end of the frame: the frame's late update still sees it pending.
    auto probe = torvex::SceneObject::Create("probe")->AddComponent<Probe>();
    Frame();
    EXPECT_TRUE(probe->pendingInLateUpdate);
    EXPECT_FALSE(PackTexture::reBuildPending());
    EXPECT_TRUE(PackTexture::reBuildTag());
    EXPECT_FALSE(torvex::Alive(torvex::SceneObject::Find(PackTexture::REBUILD_OBJECT)));
    // The 300 texture owning the corner at 0, 0 shows that the rebuild sorted by size instead of
    // keeping the order of the Add calls.
    auto first = PackTexture::FindEntry(hs[1]->tex->GetInstanceID());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rect.x, 0.0f);
    EXPECT_EQ(first->rect.y, 0.0f);
    for (auto& h : hs) {
        auto e = PackTexture::FindEntry(h->tex->GetInstanceID());
        ASSERT_NE(e, nullptr);
        // The rebuild moves entries, so every holder must have been told its new place. A holder
        // still using the old page or matrix would show the wrong part of the page.
        EXPECT_EQ(h->page.Get(), e->pack->texture().Get());
        EXPECT_EQ(h->matrix, e->m2d);
        const auto src = h->tex.As<torvex::Texture2D>();
        // The centre of the middle pixel as a 0 to 1 coordinate: for side 16 this is (8 + 0.5) /
        // 16 = 0.53125. On a pixel centre, neighbouring colours do not blend in, so exact equality
        // is a fair test. The textures are square, so one value serves for u and v.
        const float c = (static_cast<float>(src->width() / 2) + 0.5f) / static_cast<float>(src->width());
        EXPECT_EQ(SampleThrough(*e->pack->texture(), e->m2d, c, c), src->Sample(c, c));
    }
    // Painting changes global drawing state. The target must be unset and the matrix stack empty
    // again, or later drawing in the frame would land on a page.
    EXPECT_EQ(torvex::RenderTexture::active(), nullptr);
    EXPECT_EQ(torvex::ImmediateDraw::matrixDepth(), 0);
}

TEST_F(PackTest, WhileARebuildIsPendingAddOnlyRegisters) {
    PackTexture::ReBuild();
    auto h = MakeHolder(Pattern(32, 32));
    // False means "not packed yet" here, unlike a refusal: the holder is registered and gets its
    // page when the pending rebuild runs.
    EXPECT_FALSE(PackTexture::Add(h));
    EXPECT_EQ(h->calls, 0);
    EXPECT_TRUE(PackTexture::IsRegistered(h.get()));
    EXPECT_EQ(PackTexture::GetPack(0), nullptr);  // nothing painted
    Frame();
    EXPECT_NE(h->page.Get(), nullptr);
    EXPECT_NE(PackTexture::FindEntry(h->tex->GetInstanceID()), nullptr);
}

TEST_F(PackTest, RebuildWithoutHoldersFreesEveryPage) {
    auto h = MakeHolder(Pattern(32, 32));
    ASSERT_TRUE(PackTexture::Add(h));
    // The page is kept in a reference of its own so that the test can tell a destroyed texture
    // from one that was merely taken out of its slot.
    auto page = PackTexture::GetPack(0)->texture();
    PackTexture::Remove(h);
    PackTexture::ReBuild();
    Frame();
    for (int i = 0; i < PackTexture::PACK_SLOTS; ++i) EXPECT_EQ(PackTexture::GetPack(i), nullptr) << i;
    EXPECT_FALSE(torvex::Alive(page));
    for (const auto& t : PackTexture::GetAllTexture()) EXPECT_FALSE(torvex::Alive(t));
    EXPECT_EQ(PackTexture::entryCount(), 0u);
}

TEST_F(PackTest, FullPagesRequestOneRebuildUntilAnInsertSucceeds) {
    PackTexture::SetPackTextureSize(1024);
    PackTexture::SetMaxPackQty(1);
    PackTexture::SetPadding(0);
    // The setters above request a rebuild. It has to run first, because an Add made while one is
    // pending only registers the holder and returns false.
    Frame();
    Holders hs;
    // With padding 0, four 512 x 512 textures tile the 1024 page exactly, two by two, and the
    // quantity of 1 rules out a second page.
    for (int i = 0; i < 4; ++i) {
        hs.push_back(MakeHolder(Plain(512, 512)));
        ASSERT_TRUE(PackTexture::Add(hs.back()));
    }
    auto over = MakeHolder(Plain(300, 300));  // sorted after the four by the rebuild
    EXPECT_FALSE(PackTexture::Add(over));
    // The holder is registered but has no texture id yet, since its insert failed. The rebuild
    // fills the id in below even though it finds no room for it either.
    EXPECT_EQ(PackTexture::RegisteredId(over.get()), 0);
    EXPECT_TRUE(PackTexture::reBuildPending());
    Frame();
    // The rebuild could not place it either.
    EXPECT_TRUE(IsUnpacked(*over));
    EXPECT_EQ(PackTexture::RegisteredId(over.get()), over->tex->GetInstanceID());
    EXPECT_TRUE(PackTexture::reBuildTag());
    // A further failing Add does not start another rebuild.
    auto more = MakeHolder(Plain(200, 200));
    // The tag raised by the rebuild stops a loop in which full pages would cause a new rebuild in
    // every frame.
    EXPECT_FALSE(PackTexture::Add(more));
    EXPECT_FALSE(PackTexture::reBuildPending());
    // Space frees up; the next successful insert re-enables rebuilds.
    PackTexture::Remove(hs[0]);
    // The removed holders' entries stay on the page, so the Add that follows has to reclaim their
    // two 512 x 512 areas before the 200 x 200 texture fits.
    PackTexture::Remove(hs[1]);
    EXPECT_TRUE(PackTexture::Add(more));
    // A successful insert lowers the tag, which is why the plain ReBuild below is accepted again.
    EXPECT_FALSE(PackTexture::reBuildTag());
    PackTexture::ReBuild();
    EXPECT_TRUE(PackTexture::reBuildPending());
}

TEST_F(PackTest, RebuildFillsGapsOfEveryPageInASecondPass) {
    PackTexture::SetPackTextureSize(1024);
    PackTexture::SetMaxPackQty(2);
    PackTexture::SetPadding(0);
    // Lets the rebuild requested by the settings finish, so that the following Adds are not merely
    // registered.
    Frame();
    // Largest first: four 512 x 400 fill page 0 but for a strip 224 high; six 512 x 300 fill
    // page 1 but for a strip 124 high; the 500 x 200 one then fits only the gap of page 0,
    // which the second pass visits again.
    Holders big, mid;
    // Two columns of 512 fill the width of 1024. Two rows of 400 reach 800 and leave 224; three
    // rows of 300 reach 900 and leave 124. A height of 200 therefore fits the first strip and not
    // the second, and no third page is allowed.
    for (int i = 0; i < 4; ++i) big.push_back(MakeHolder(Plain(512, 400)));
    for (int i = 0; i < 6; ++i) mid.push_back(MakeHolder(Plain(512, 300)));
    auto gap = MakeHolder(Plain(500, 200));
    // The results are not checked: what counts is the layout after the rebuild, not where these
    // first inserts went.
    for (auto& h : big) PackTexture::Add(h);
    for (auto& h : mid) PackTexture::Add(h);
    PackTexture::Add(gap);
    PackTexture::ReBuild();
    Frame();
    for (auto& h : big) EXPECT_EQ(h->page.Get(), big[0]->page.Get());
    for (auto& h : mid) EXPECT_EQ(h->page.Get(), mid[0]->page.Get());
    // Needed beside the equality checks above, which would also pass if all pages were null.
    ASSERT_NE(big[0]->page.Get(), nullptr);
    ASSERT_NE(mid[0]->page.Get(), nullptr);
    EXPECT_NE(big[0]->page.Get(), mid[0]->page.Get());
    EXPECT_EQ(gap->page.Get(), big[0]->page.Get());
    auto e = PackTexture::FindEntry(gap->tex->GetInstanceID());
    ASSERT_NE(e, nullptr);
    // Directly after the two rows of 400, at the start of the 224 high strip.
    EXPECT_EQ(e->rect.y, 800.0f);
    // The second pass kept the page's contents: the big ones are still painted.
    auto eb = PackTexture::FindEntry(big[0]->tex->GetInstanceID());
    const auto& rt = *eb->pack->texture();
    EXPECT_EQ(rt.pixels().At(static_cast<int>(eb->drawRect.x) + 5, static_cast<int>(eb->drawRect.y) + 5),
              Rgba8(0, 0, 0, 0));  // a plain texture's pixel, not the black of a cleared page
}

TEST_F(PackTest, RebuildNeedingFewerPagesFreesTheStaleOnesBeforeSorting) {
    PackTexture::SetPackTextureSize(1024);
    PackTexture::SetPadding(0);
    Frame();
    // Four 500 x 500 fill page 0; a fifth goes to page 1, which stays mostly free.
    Holders hs;
    for (int i = 0; i < 5; ++i) {
        hs.push_back(MakeHolder(Plain(500, 500)));
        ASSERT_TRUE(PackTexture::Add(hs.back()));
    }
    // Makes sure a second page existed, otherwise its absence after the rebuild would say nothing.
    ASSERT_NE(PackTexture::GetPack(1), nullptr);
    // Without the fifth holder the four others need 1000 x 1000 pixels, which one page of 1024
    // provides.
    PackTexture::Remove(hs[4]);
    hs.pop_back();
    // One page is enough now. The stale page has more free area than the page in use; it must
    // not be sorted in front of it and the page in use must survive.
    PackTexture::ReBuild();
    Frame();
    ASSERT_NE(PackTexture::GetPack(0), nullptr);
    for (auto& h : hs) {
        // Checked before the comparison because a holder can keep referring to a page that has
        // been destroyed.
        ASSERT_TRUE(torvex::Alive(h->page));
        EXPECT_EQ(h->page.Get(), PackTexture::GetPack(0)->texture().Get());
    }
    for (int i = 1; i < PackTexture::PACK_SLOTS; ++i) EXPECT_EQ(PackTexture::GetPack(i), nullptr) << i;
    // Later inserts create the freed slots anew.
    auto next = MakeHolder(Plain(500, 500));
    // Page 0 has just 24 pixels left beside its two rows and columns, so another 500 x 500 texture
    // has to open slot 1.
    EXPECT_TRUE(PackTexture::Add(next));
    EXPECT_EQ(next->page.Get(), PackTexture::GetPack(1)->texture().Get());
}

TEST_F(PackTest, RebuildWarnsAboutOversizedHoldersAndDropsThem) {
    auto h = MakeHolder(Plain(100, 100));
    ASSERT_TRUE(PackTexture::Add(h));
    // Lowering the limit requests the rebuild by itself. The holder was accepted under the old
    // limit, so it is the rebuild that has to find it oversized, warn and drop it.
    PackTexture::SetTextureMaxSize(64);
    Frame();
    EXPECT_TRUE(Logged("PackTexture.ReBuild holder(Holder).texture(" + h->tex->ToString() +
                       ") is large than TextureMaxSize[64]"));
    EXPECT_TRUE(IsUnpacked(*h));
    EXPECT_FALSE(PackTexture::IsRegistered(h.get()));
}

TEST_F(PackTest, DestroyedRebuildObjectStopsTheRoutine) {
    auto h = MakeHolder(Pattern(32, 32));
    ASSERT_TRUE(PackTexture::Add(h));
    PackTexture::ReBuild();
    torvex::DestroyImmediate(torvex::SceneObject::Find(PackTexture::REBUILD_OBJECT));
    // Read after the first Add, so its callback is not mistaken for one made by the stopped
    // routine.
    const int calls = h->calls;
    Frame();
    EXPECT_EQ(h->calls, calls);
    // The routine did not finish, so the tag stays down and the registry is not stuck: the next
    // ReBuild is accepted and creates its own object.
    EXPECT_FALSE(PackTexture::reBuildTag());
    PackTexture::ReBuild();
    EXPECT_TRUE(PackTexture::reBuildPending());
    Frame();
    // The completed rebuild calls the holder once with its new place; no separate unpack call
    // comes before it.
    EXPECT_EQ(h->calls, calls + 1);
}

// A holder whose callback fails while the pages are being rebuilt.
class FailingHolder : public Holder {
public:
    using Holder::Holder;
    void OnPackTexture(const Ref<torvex::Texture>& t, const Matrix2D& m) override {
        // The page and matrix are stored before the throw, so the holder's own state is up to date
        // when the rebuild is interrupted.
        Holder::OnPackTexture(t, m);
        if (fail) throw corelib::InvalidOperationException("holder failed");
    }
    bool fail = false;
};

TEST_F(PackTest, FailedRebuildStillCleansUp) {
    auto ok = MakeHolder(Pattern(16, 16));
    auto bad = std::make_shared<FailingHolder>(Ref<torvex::Texture>(Pattern(300, 300)));
    ASSERT_TRUE(PackTexture::Add(ok));
    ASSERT_TRUE(PackTexture::Add(bad));
    // Set after both Adds so that they succeed. At side 300 this holder is handled before the one
    // of side 16, so the rebuild is interrupted early.
    bad->fail = true;
    PackTexture::ReBuild();
    Frame();  // the error ends the routine; the engine logs it
    EXPECT_TRUE(LoggedContaining("holder failed"));
    EXPECT_FALSE(PackTexture::reBuildPending());
    EXPECT_FALSE(torvex::Alive(torvex::SceneObject::Find(PackTexture::REBUILD_OBJECT)));
    // The exception leaves in the middle of the page work, yet the render target and the matrix
    // stack must be restored just as after a normal run.
    EXPECT_EQ(torvex::RenderTexture::active(), nullptr);
    EXPECT_EQ(torvex::ImmediateDraw::matrixDepth(), 0);
    // The page that was being filled stays; the ones after it are freed.
    ASSERT_NE(PackTexture::GetPack(0), nullptr);
    for (int i = 1; i < PackTexture::PACK_SLOTS; ++i) EXPECT_EQ(PackTexture::GetPack(i), nullptr) << i;
}

// A component holder: destroyed means gone.
class HolderCmp : public torvex::ScriptComponent, public vask::IPackable {
public:
    // Constantly true, so the drop in the test below can come only from the component having been
    // destroyed.
    bool packable() const override { return true; }
    Ref<torvex::Texture> texture() const override { return tex; }
    void OnPackTexture(const Ref<torvex::Texture>& t, const Matrix2D&) override { page = t; }
    Ref<torvex::Texture> tex;
    Ref<torvex::Texture> page;
};

TEST_F(PackTest, DestroyedComponentHolderIsDroppedByTheRebuild) {
    auto obj = torvex::SceneObject::Create("widget");
    auto cmp = obj->AddComponent<HolderCmp>();
    cmp->tex = Pattern(16, 16);
    // A raw pointer is passed: the scene object owns the component, and the registration does not
    // keep it alive.
    ASSERT_TRUE(PackTexture::Add(cmp.Get()));
    EXPECT_NE(cmp->page.Get(), nullptr);
    auto e = PackTexture::FindEntry(cmp->tex->GetInstanceID());
    torvex::DestroyImmediate(obj);
    // The entry's single holder is gone without a Remove call, and CheckRefs notices it. The
    // rebuild then drops the entry and, with nothing left to place, the page.
    EXPECT_FALSE(e->CheckRefs());
    PackTexture::ReBuild();
    Frame();
    EXPECT_EQ(PackTexture::entryCount(), 0u);
    EXPECT_EQ(PackTexture::GetPack(0), nullptr);
}

// ---- Packable sprite ----

class SpriteWidget : public corelib::Object, public vask::ISpriteHolder {
public:
    std::string abName() const override { return ab; }
    void SetAbName(std::string n) override { ab = std::move(n); }
    Ref<torvex::Texture> packTexture() const override { return pack; }
    void SetPackTexture(Ref<torvex::Texture> t) override {
        pack = std::move(t);
        // Counts calls rather than changes, so being told the same page twice would be noticed.
        ++sets;
    }
    void UpdateAtlasSprite(const std::shared_ptr<vask::Asset>&) override {}
    void UpdateAtlasSprite(const Ref<torvex::AssetBundle>&) override {}
    std::string ab;
    Ref<torvex::Texture> pack;
    int sets = 0;
};

struct Vertex {
    torvex::Vec2 uv0;
};
// Offers the nested Vertex type and the two accessors that the sprite's mesh step works with.
// Vertices are copied out and written back, so a change takes effect through SetVertex.
struct FakeBuilder {
    using Vertex = pack_test::Vertex;
    std::vector<Vertex> v;
    void PopulateVertex(Vertex& out, int i) const { out = v[static_cast<std::size_t>(i)]; }
    void SetVertex(const Vertex& in, int i) { v[static_cast<std::size_t>(i)] = in; }
};

TEST_F(PackTest, PackableSpriteRegistersAndHandsThePageToItsWidget) {
    auto widget = std::make_shared<SpriteWidget>();
    auto tex = Pattern(40, 40);
    auto sprite = torvex::Sprite::Create(tex, Rect(0, 0, 40, 40));
    // Creating the sprite with a widget registers it at once: the page reaches the widget without
    // an explicit Add.
    auto ps = vask::PackableSprite::Create(widget.get(), sprite);
    EXPECT_TRUE(PackTexture::IsRegistered(ps.get()));
    ASSERT_NE(widget->pack.Get(), nullptr);
    EXPECT_EQ(widget->pack.Get(), PackTexture::GetPack(0)->texture().Get());
    // The sprite keeps reporting its source texture. Reporting the page instead would make the
    // registry try to pack a page into itself.
    EXPECT_EQ(ps->texture().Get(), tex.Get());
    const int sets = widget->sets;
    ps->SetSprite(sprite);  // same sprite: nothing
    PackTexture::Add(ps);   // same page and matrix: the widget is not told again
    EXPECT_EQ(widget->sets, sets);

    FakeBuilder b;
    b.v = {{{0, 0}}, {{0, 1}}, {{1, 1}}, {{1, 0}}, {{0.5f, 0.5f}}};
    // The 1 is the index of the first vertex to change: the four from 1 to 4 get their uv moved
    // into the packed area, and vertex 0 keeps its value.
    ps->OnPopulateMesh(b, 1);
    const auto m = ps->packMatrix();
    EXPECT_EQ(b.v[0].uv0, torvex::Vec2(0, 0));  // outside the four
    EXPECT_EQ(b.v[2].uv0, m.MultiplyPoint2x3(1, 1));
    EXPECT_EQ(b.v[4].uv0, m.MultiplyPoint2x3(0.5f, 0.5f));

    ps->SetPackable(false);
    EXPECT_FALSE(PackTexture::IsRegistered(ps.get()));
    EXPECT_EQ(widget->pack.Get(), nullptr);
    // Switching back on registers the sprite that is still set, so no new SetSprite is needed.
    ps->SetPackable(true);
    EXPECT_NE(widget->pack.Get(), nullptr);
    ps->SetSprite({});
    EXPECT_FALSE(PackTexture::IsRegistered(ps.get()));
    EXPECT_EQ(widget->pack.Get(), nullptr);
}

TEST_F(PackTest, PackableSpriteNotPackableStaysOut) {
    auto widget = std::make_shared<SpriteWidget>();
    auto sprite = torvex::Sprite::Create(Pattern(8, 8), Rect(0, 0, 8, 8));
    auto ps = vask::PackableSprite::Create(widget.get(), sprite, false);
    EXPECT_FALSE(PackTexture::IsRegistered(ps.get()));
    // Zero calls means the widget is not even sent an empty page when the sprite stays out from
    // the start.
    EXPECT_EQ(widget->sets, 0);
    auto none = vask::PackableSprite::Create(widget.get());
    EXPECT_FALSE(PackTexture::IsRegistered(none.get()));
    EXPECT_EQ(none->texture().Get(), nullptr);
}

}  // namespace
}  // namespace pack_test
