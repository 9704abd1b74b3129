// Texture pack pages: placement and its tie-breaks, the rotation fit, splitting and pruning of
// the free list, trim, painting with the entry's matrix and repair after device loss.

#include <random>

#include "test_pack_fixture.h"

namespace pack_test {
namespace {

using Pack = PackTexture::Pack;

// Strict comparisons make rectangles that only share an edge count as apart: (0, 0, 10, 10) and
// (10, 0, 5, 5) fail on 10 < 10. Free pieces border the used rectangle they were cut from, so an
// inclusive test would report every such neighbour.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Compares floats exactly. That works because the expected coordinates are whole pixels no larger
// than a page side, which a float holds without rounding.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

// No free rectangle lies inside another.
void ExpectPruned(const std::vector<Rect>& space) {
    // Visits ordered pairs, so each two rectangles are tested in both directions and the message
    // names the inner one first.
    for (std::size_t i = 0; i < space.size(); ++i)
        for (std::size_t j = 0; j < space.size(); ++j) {
            if (i == j) continue;
            EXPECT_FALSE(Pack::IsContainedIn(space[i], space[j])) << i << " in " << j;
        }
}

// The free list update as a plain reading of the method: split every rectangle that the used one
// overlaps, then prune every pair in order.
std::vector<Rect> ReferenceAllocation(std::vector<Rect> space, const Rect& used) {
    // Untouched rectangles and new pieces are gathered apart, so that the pieces of all split
    // rectangles follow every untouched one. The order matters because SameRects compares index by
    // index and the pruning below depends on it too.
    std::vector<Rect> out;
    std::vector<Rect> pieces;
    const float ux0 = used.x, uy0 = used.y, ux1 = used.x + used.width, uy1 = used.y + used.height;
    for (const Rect& f : space) {
        const float x0 = f.x, y0 = f.y, x1 = f.x + f.width, y1 = f.y + f.height;
        // Same strict rule as Overlap: a free rectangle that the used one merely touches is kept
        // whole.
        if (!(ux0 < x1 && x0 < ux1 && uy0 < y1 && y0 < uy1)) {
            out.push_back(f);
            continue;
        }
        // Each piece is a full strip of the free rectangle, so pieces overlap at the corners.
        // Cutting (20, 30, 10, 10) out of (0, 0, 100, 100) gives 100 x 30 above, 100 x 60 below
        // from y 40, 20 x 100 at the left and 70 x 100 at the right from x 30. A side where the
        // used rectangle reaches or passes the edge gives no piece.
        if (uy0 > y0) pieces.push_back(Rect::MinMaxRect(x0, y0, x1, uy0));
        if (uy1 < y1) pieces.push_back(Rect::MinMaxRect(x0, uy1, x1, y1));
        if (ux0 > x0) pieces.push_back(Rect::MinMaxRect(x0, y0, ux0, y1));
        if (ux1 < x1) pieces.push_back(Rect::MinMaxRect(ux1, y0, x1, y1));
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (std::size_t j = i + 1; j < out.size();) {
            // Asked first, so if both tests held for a pair, the earlier rectangle would be the
            // one to go.
            if (Pack::IsContainedIn(out[i], out[j])) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                // After the erase another rectangle sits at index i and has been compared with
                // nothing after it, so the inner scan starts over.
                j = i + 1;
            } else if (Pack::IsContainedIn(out[j], out[i])) {
                // The next rectangle slides into index j, so j must not advance or that one would
                // be skipped.
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    return out;
}

// Order counts: the same rectangles in another sequence are a mismatch, which holds the page to
// the reference's order as well as its geometry.
bool SameRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].height != b[i].height)
            return false;
    }
    return true;
}

// The default padding of 1 widens 100 x 50 to a reserved 101 x 51, while drawRect keeps the bare
// texture size. Placed in the corner, it leaves only a piece below and one at the right. These
// overlap, so spaceArea is not their sum but the page less the reserved area: 4194304 - 5151 =
// 4189153.
TEST_F(PackTest, WorkedPlacementOfOneTexture) {
    Pack page;
    auto e = page.Insert(7, 100, 50, false);
    ASSERT_NE(e, nullptr);
    ExpectRect(e->rect, 0, 0, 101, 51);
    ExpectRect(e->drawRect, 0, 0, 100, 50);
    EXPECT_EQ(e->area, 101 * 51);
    EXPECT_FALSE(e->isRotation);
    ASSERT_EQ(page.space().size(), 2u);
    ExpectRect(page.space()[0], 0, 51, 2048, 1997);
    ExpectRect(page.space()[1], 101, 0, 1947, 2048);
    EXPECT_EQ(page.spaceArea(), 2048 * 2048 - 101 * 51);
    ASSERT_EQ(page.used().size(), 1u);
    EXPECT_EQ(page.used()[0], e);

    // Rectangles count y downwards from the top, the matrix upwards from the bottom. The lower
    // edge, 50 pixels down, therefore maps to 1 - 50 / 2048, and the padding pixel stays outside
    // the mapped range.
    const auto lo = e->m2d.MultiplyPoint2x3(0.0f, 0.0f);
    const auto hi = e->m2d.MultiplyPoint2x3(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    EXPECT_FLOAT_EQ(lo.y, 1.0f - 50.0f / 2048.0f);
    EXPECT_FLOAT_EQ(hi.x, 100.0f / 2048.0f);
    EXPECT_FLOAT_EQ(hi.y, 1.0f);
    // Four bytes for each pixel of the page, used or not.
    EXPECT_EQ(page.memUseage(), 2048 * 2048 * 4);
}

// Leftover area decides first: for 90 x 90 the 300 x 300 space leaves 81900 and the 100 x 100
// space 1900, so the second is taken. On equal area the smaller spare short side decides, and
// after that the list order.
TEST_F(PackTest, ChoiceTieBreaks) {
    struct Case {
        const char* what;
        std::vector<Rect> space;
        int w, h;
        float x;  // x of the chosen free rectangle; -1 for none
    } cases[] = {
        {"least leftover area wins", {{0, 0, 300, 300}, {500, 0, 100, 100}}, 90, 90, 500},
        // 400x50 and 100x200 leave the same area; short sides 10 and 60.
        {"equal area: smaller short side", {{0, 0, 100, 200}, {200, 0, 400, 50}}, 40, 40, 200},
        {"both equal: the earlier", {{10, 0, 100, 200}, {200, 0, 100, 200}}, 40, 40, 10},
        {"exact fit", {{0, 0, 500, 500}, {600, 0, 40, 40}}, 40, 40, 600},
        {"nothing fits", {{0, 0, 39, 500}, {600, 0, 500, 39}}, 40, 40, -1},
        {"height 0 is no choice", {{0, 0, 10, 10}}, 5, 0, -1},
    };
    for (const auto& c : cases) {
        const auto p = Pack::Choose(c.space, c.w, c.h, false);
        // A failed choice is reported through a height that is not above 0, not through a separate
        // flag. That is why a request of height 0 cannot be told from no fit, and why the -1 is
        // never compared with a coordinate.
        if (c.x < 0) {
            EXPECT_FALSE(p.rect.height > 0.0f) << c.what;
            continue;
        }
        EXPECT_EQ(p.rect.x, c.x) << c.what;
        EXPECT_EQ(p.rect.width, static_cast<float>(c.w)) << c.what;
        EXPECT_EQ(p.rect.height, static_cast<float>(c.h)) << c.what;
        EXPECT_FALSE(p.turned) << c.what;
    }
}

TEST_F(PackTest, RotationFit) {
    // 50 wide, 100 high with padding 1 is 51 x 101: too high for 120 x 60, fits turned.
    const std::vector<Rect> space{{0, 0, 120, 60}};
    // The 101 rows exceed the 60 available. Turned, the request becomes 101 x 51, which fits in
    // 120 x 60, and the returned rectangle already has the swapped sides.
    const auto upright = Pack::Choose(space, 51, 101, false);
    EXPECT_FALSE(upright.rect.height > 0.0f);
    const auto turned = Pack::Choose(space, 51, 101, true);
    EXPECT_TRUE(turned.turned);
    ExpectRect(turned.rect, 0, 0, 101, 51);
    // Of one rectangle, upright goes before turned on a tie.
    const auto square = Pack::Choose({{0, 0, 100, 100}}, 40, 40, true);
    EXPECT_FALSE(square.turned);
}

TEST_F(PackTest, RotationNeedsItsShader) {
    // The fixture's SetUp registers only the normal shader. Without the rotation shader the
    // request is refused with a log line and the setting stays off.
    PackTexture::SetAllowRotation(true);
    EXPECT_FALSE(PackTexture::AllowRotation());
    EXPECT_TRUE(Logged("Shader[Ostrel/Texture Pack (Rotation)] can not find, PackTexture.AllowRotation not allowed"));
    WithRotationShader();
    PackTexture::SetAllowRotation(true);
    EXPECT_TRUE(PackTexture::AllowRotation());
    PackTexture::SetAllowRotation(false);
    EXPECT_FALSE(PackTexture::AllowRotation());
}

TEST_F(PackTest, HeightZeroIsNeverPlaced) {
    // Padding must be 0 here: with 1, the request would reserve 11 x 1 and no longer have height
    // 0.
    PackTexture::SetPadding(0);
    Pack page;
    EXPECT_EQ(page.Insert(1, 10, 0, false), nullptr);
    EXPECT_TRUE(page.used().empty());
}

TEST_F(PackTest, SplitAppendsThePiecesInOrderAndPruneDropsInnerOnes) {
    Pack page;
    // Calls the free list update directly, without an entry. A rectangle away from all page edges
    // yields all four pieces, which shows their order.
    page.Allocation(Rect(100, 100, 50, 50));
    // above, below, left, right
    ASSERT_EQ(page.space().size(), 4u);
    ExpectRect(page.space()[0], 0, 0, 2048, 100);
    ExpectRect(page.space()[1], 0, 150, 2048, 1898);
    ExpectRect(page.space()[2], 0, 0, 100, 2048);
    ExpectRect(page.space()[3], 150, 0, 1898, 2048);
    // A second used rectangle inside the first free piece: its pieces that lie inside others go.
    page.Allocation(Rect(0, 0, 10, 10));
    ExpectPruned(page.space());
    for (const auto& r : page.space()) {
        EXPECT_FALSE(Overlap(r, Rect(100, 100, 50, 50)));
        EXPECT_FALSE(Overlap(r, Rect(0, 0, 10, 10)));
    }
    // The return value tells whether the free rectangle was cut; 10 < 10 fails, so this one is
    // not.
    EXPECT_FALSE(page.SplitFreeSpace(Rect(0, 0, 10, 10), Rect(10, 0, 5, 5)));  // edges touch only
}

TEST_F(PackTest, PlacedRectanglesNeverOverlapAndStayInsideThePage) {
    PackTexture::SetPackTextureSize(1024);
    Frame();  // the rebuild that the size change asked for
    WithRotationShader();
    Pack page;
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        // Each round has its own generator, so the seed printed by a failed assertion identifies
        // the round.
        std::mt19937 rng(seed);
        PackTexture::SetPadding(static_cast<int>(rng() % 9));
        PackTexture::SetAllowRotation(rng() % 2 == 0);
        page.Init();
        const int side = page.texture()->width();
        std::vector<Rect> placed;
        int64_t area = 0;
        for (int i = 0; i < 80; ++i) {
            // About three sides in four lie in 1 to 90 and the rest in 1 to 400, which mixes small
            // rectangles in among large ones.
            const int w = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 400 : 90));
            const int h = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 400 : 90));
            // The copy has to be taken before Insert changes the list. Comparing with the
            // reference is limited to the first 100 seeds; the geometric checks run for all 1000.
            const std::vector<Rect> before = seed <= 100 ? page.space() : std::vector<Rect>{};
            auto e = page.Insert(i + 1, w, h, false);
            // A null entry means that nothing fitted, which is a valid result here; later, smaller
            // rectangles may still find room.
            if (!e) continue;
            if (seed <= 100) {
                ASSERT_TRUE(SameRects(page.space(), ReferenceAllocation(before, e->rect))) << "seed " << seed;
            }
            // This is the padded rectangle, so keeping these apart also keeps the padding between
            // the drawn textures.
            const Rect r = e->rect;
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= side && r.y + r.height <= side) << "seed " << seed;
            for (const auto& o : placed) ASSERT_FALSE(Overlap(r, o)) << "seed " << seed;
            placed.push_back(r);
            area += e->area;
        }
        // Only successful inserts were added to area, so a failed one must leave spaceArea
        // unchanged.
        ASSERT_EQ(page.spaceArea(), int64_t{side} * side - area) << "seed " << seed;
        for (const auto& f : page.space()) {
            ASSERT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.width <= side && f.y + f.height <= side) << "seed " << seed;
            // Free rectangles may overlap each other but never a placed one. The next choice is
            // taken from this list, so a breach here would lead to overlapping entries.
            for (const auto& o : placed) ASSERT_FALSE(Overlap(f, o)) << "seed " << seed;
        }
    }
}

// ---- Painting ----

TEST_F(PackTest, PaintedEntryAppearsAtItsRectangleAndItsMatrixMapsOntoIt) {
    // Unequal sides and distinct pixel colours make a swapped axis, a flip or a shift show up.
    auto tex = Pattern(30, 20);
    auto h = MakeHolder(tex);
    ASSERT_TRUE(PackTexture::Add(h));
    auto e = PackTexture::FindEntry(tex->GetInstanceID());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(h->page.Get(), e->pack->texture().Get());
    // Add has already called OnPackTexture, so the holder's record must match the entry without a
    // frame in between.
    EXPECT_EQ(h->matrix, e->m2d);
    const auto& page = *e->pack->texture();
    const Rect d = e->drawRect;
    // Texture row 0 (the top) lands on the rectangle's top row.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(page.pixels().At(static_cast<int>(d.x) + x, static_cast<int>(d.y) + y), tex->GetPixel(x, y));
    // (0, 0) and (1, 1) map onto the rectangle's bottom-left and top-right corners.
    const auto lo = e->m2d.MultiplyPoint2x3(0.0f, 0.0f), hi = e->m2d.MultiplyPoint2x3(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(lo.x * page.width(), d.x);
    EXPECT_FLOAT_EQ((1.0f - lo.y) * page.height(), d.y + d.height);
    EXPECT_FLOAT_EQ(hi.x * page.width(), d.x + d.width);
    EXPECT_FLOAT_EQ((1.0f - hi.y) * page.height(), d.y);
    // Sampling the page through the matrix shows the texture.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Half a pixel is added to sample at centres. For x = 0 the matrix gives d.x + 0.5,
            // which SampleThrough truncates to d.x; a coordinate on the pixel border could round
            // into the neighbour.
            const float u = (static_cast<float>(x) + 0.5f) / 30.0f, v = (static_cast<float>(y) + 0.5f) / 20.0f;
            ASSERT_EQ(SampleThrough(page, e->m2d, u, v), tex->Sample(u, v)) << x << "," << y;
        }
}

TEST_F(PackTest, TurnedEntryShowsTheTextureUprightThroughItsMatrix) {
    // The shader has to come first, because SetAllowRotation refuses while it is not registered.
    WithRotationShader();
    PackTexture::SetAllowRotation(true);
    // Fill the page so that only a wide, low gap is left at the bottom: a tall texture must turn.
    std::vector<std::shared_ptr<Holder>> keep;
    PackTexture::SetPackTextureSize(1024);
    Frame();
    // A 2 x 2 grid of 512 x 482 (padding included) leaves a strip 60 pixels high.
    for (int i = 0; i < 4; ++i) {
        // With padding 1 each reserves 512 x 482. Two rows take 964 of the 1024 pixels, which
        // leaves the 60.
        keep.push_back(MakeHolder(Plain(511, 481)));
        ASSERT_TRUE(PackTexture::Add(keep.back()));
    }
    // With padding this needs 41 x 71: too high for the 60 pixel strip, but 71 x 41 when turned.
    auto tex = Pattern(40, 70, 5);
    auto h = MakeHolder(tex);
    ASSERT_TRUE(PackTexture::Add(h));
    auto e = PackTexture::FindEntry(tex->GetInstanceID());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isRotation);
    EXPECT_EQ(e->drawRect.width, 70.0f);
    EXPECT_EQ(e->drawRect.height, 40.0f);
    const auto& page = *e->pack->texture();
    const Rect d = e->drawRect;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 40; ++x) {
            // The coordinates stay those of the upright 40 x 70 texture; the matrix alone does the
            // turn, so a holder need not know that its entry lies on its side.
            const float u = (static_cast<float>(x) + 0.5f) / 40.0f, v = (static_cast<float>(y) + 0.5f) / 70.0f;
            const auto p = e->m2d.MultiplyPoint2x3(u, v);
            const float px = p.x * static_cast<float>(page.width()), py = (1.0f - p.y) * static_cast<float>(page.height());
            ASSERT_TRUE(px >= d.x && px <= d.x + d.width && py >= d.y && py <= d.y + d.height) << x << "," << y;
            ASSERT_EQ(SampleThrough(page, e->m2d, u, v), tex->Sample(u, v)) << x << "," << y;
        }
}

TEST_F(PackTest, LostPageIsRepainted) {
    std::vector<std::shared_ptr<Holder>> hs;
    for (int i = 0; i < 5; ++i) {
        hs.push_back(MakeHolder(Pattern(20 + i * 10, 30, i)));
        ASSERT_TRUE(PackTexture::Add(hs.back()));
    }
    auto* page = PackTexture::GetPack(0);
    ASSERT_NE(page, nullptr);
    auto rt = page->texture();
    // Reads the page at the time of the call, entry by entry in used() order. Equal results before
    // and after therefore need the same entries at the same places with the same pixels.
    auto entries = [&] {
        std::vector<Rgba8> px;
        for (const auto& e : page->used())
            for (int y = 0; y < static_cast<int>(e->drawRect.height); ++y)
                for (int x = 0; x < static_cast<int>(e->drawRect.width); ++x)
                    px.push_back(rt->pixels().At(static_cast<int>(e->drawRect.x) + x, static_cast<int>(e->drawRect.y) + y));
        return px;
    };
    const auto before = entries();
    const int callsBefore = hs[0]->calls;

    rt->SimulateDeviceLoss();
    // With the device away, the check must leave the page uncreated and return, so that a later
    // call can try again.
    torvex::RenderTexture::SetDeviceAvailable(false);
    PackTexture::CheckTexture();  // cannot be made again yet
    EXPECT_FALSE(rt->IsCreated());
    torvex::RenderTexture::SetDeviceAvailable(true);
    PackTexture::CheckTexture();
    ASSERT_TRUE(rt->IsCreated());
    EXPECT_EQ(entries(), before);
    // Repainting switches the render target and pushes matrices; both must be restored, or later
    // drawing would go to the page or be transformed wrongly.
    EXPECT_EQ(torvex::RenderTexture::active(), nullptr);
    EXPECT_EQ(torvex::ImmediateDraw::matrixDepth(), 0);
    // The holders are told again (same page and matrix).
    EXPECT_EQ(hs[0]->calls, callsBefore + 1);
    EXPECT_EQ(hs[0]->page.Get(), rt.Get());
    // A page that is still there is left alone.
    PackTexture::CheckTexture();
    EXPECT_EQ(hs[0]->calls, callsBefore + 1);
}

TEST_F(PackTest, RepaintWithoutHoldersDropsTheMappingButKeepsTheEntry) {
    auto h = MakeHolder(Pattern(16, 16));
    ASSERT_TRUE(PackTexture::Add(h));
    const int32_t id = h->tex->GetInstanceID();
    // Remove clears the holder's page and matrix at once but leaves the entry on the page.
    PackTexture::Remove(h);
    EXPECT_EQ(h->page.Get(), nullptr);
    EXPECT_EQ(h->matrix, PackTexture::MATRIX_ZERO);
    auto* page = PackTexture::GetPack(0);
    page->texture()->SimulateDeviceLoss();
    PackTexture::CheckTexture();
    // The lookup by texture id forgets the entry, yet used() still lists it, because its area
    // stays taken until a trim.
    EXPECT_EQ(PackTexture::FindEntry(id), nullptr);
    EXPECT_EQ(page->used().size(), 1u);
}

// ---- Trim ----

class TrimTest : public PackTest {
protected:
    // Padding 0 makes each entry's area exactly width times height, and a limit of one page keeps
    // a failed insert from moving to a second page. The frame carries out the rebuild asked for by
    // the size change, so it must precede the first Add.
    void SetUp() override {
        PackTest::SetUp();
        PackTexture::SetPackTextureSize(1024);
        PackTexture::SetPadding(0);
        PackTexture::SetMaxPackQty(1);
        Frame();
    }
    std::shared_ptr<Holder> AddOne(int w, int h) {
        // The seed is the holder's index, which gives each texture its own colours, so that pixels
        // painted from the wrong one are noticed.
        auto holder = MakeHolder(Pattern(w, h, static_cast<int>(holders.size())));
        EXPECT_TRUE(PackTexture::Add(holder));
        holders.push_back(holder);
        return holder;
    }
    // Owns the holders for the length of the test. The packer does not keep them alive, so without
    // this an entry would lose its holder when the caller drops the result. Removed holders stay
    // in the list too, which keeps the indices stable.
    std::vector<std::shared_ptr<Holder>> holders;
};

TEST_F(TrimTest, TrimsOnlyWhenMoreThanATenthComesBack) {
    // 323 * 323 = 104329 is 9.95% of the page, 324 * 324 = 104976 is 10.01%.
    for (int side : {323, 324}) {
        // Each side starts from a fresh packer, hence the settings are made again before the
        // frame.
        PackTexture::ResetStatic();
        PackTexture::SetPackTextureSize(1024);
        PackTexture::SetPadding(0);
        PackTexture::SetMaxPackQty(1);
        Frame();
        holders.clear();
        auto live = AddOne(100, 100);
        auto dead = AddOne(side, side);
        PackTexture::Remove(dead);
        auto* page = PackTexture::GetPack(0);
        const bool trimmed = page->Trim();
        EXPECT_EQ(trimmed, side == 324) << side;
        if (!trimmed) continue;
        ASSERT_EQ(page->used().size(), 1u);
        EXPECT_EQ(page->used()[0]->texID, live->tex->GetInstanceID());
        // Only the live 100 x 100 entry still counts: 1048576 - 10000 = 1038576.
        EXPECT_EQ(page->spaceArea(), 1024 * 1024 - 100 * 100);
        EXPECT_EQ(PackTexture::FindEntry(dead->tex->GetInstanceID()), nullptr);
    }
}

TEST_F(TrimTest, TrimKeepsLiveEntriesInPlaceAndRepaintsThem) {
    std::vector<std::shared_ptr<Holder>> live;
    for (int i = 0; i < 6; ++i) {
        auto h = AddOne(120 + i * 7, 90 + i * 11);
        if (i % 2 == 0) live.push_back(h);
        else PackTexture::Remove(h);
    }
    // The three small dead entries add up to 52645 pixels, about 5% of the page and too little for
    // a trim. This one adds 160000 and takes the total past a tenth.
    auto big = AddOne(400, 400);
    PackTexture::Remove(big);
    auto* page = PackTexture::GetPack(0);
    std::vector<Rect> rects;
    // Positions are noted before the trim, which must rebuild the free list around the live
    // entries without moving them.
    for (const auto& h : live) rects.push_back(PackTexture::FindEntry(h->tex->GetInstanceID())->rect);
    ASSERT_TRUE(page->Trim());
    ExpectPruned(page->space());
    ASSERT_EQ(page->used().size(), live.size());
    const auto& rt = *page->texture();
    for (std::size_t i = 0; i < live.size(); ++i) {
        auto e = PackTexture::FindEntry(live[i]->tex->GetInstanceID());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->rect.x, rects[i].x);
        EXPECT_EQ(e->rect.y, rects[i].y);
        const auto src = live[i]->tex.As<torvex::Texture2D>();
        EXPECT_EQ(rt.pixels().At(static_cast<int>(e->drawRect.x) + 3, static_cast<int>(e->drawRect.y) + 2),
                  src->GetPixel(3, 2));
        for (const auto& f : page->space()) EXPECT_FALSE(Overlap(f, e->rect));
    }
    // The dead rectangles' space is free again: a big texture fits where they were.
    auto again = AddOne(400, 400);
    EXPECT_NE(PackTexture::FindEntry(again->tex->GetInstanceID()), nullptr);
    EXPECT_EQ(torvex::RenderTexture::active(), nullptr);
    EXPECT_EQ(torvex::ImmediateDraw::matrixDepth(), 0);
}

TEST_F(TrimTest, FailedInsertTrimsOnceAndScansAgain) {
    // With padding 0, four times 512 x 512 fills the 1024 page exactly, so no free rectangle is
    // left.
    for (int i = 0; i < 4; ++i) AddOne(512, 512);
    // The page is full; two dead entries give half of it back when the next insert trims.
    const Rect r1 = PackTexture::FindEntry(holders[1]->tex->GetInstanceID())->rect;
    const Rect r2 = PackTexture::FindEntry(holders[2]->tex->GetInstanceID())->rect;
    PackTexture::Remove(holders[1]);
    PackTexture::Remove(holders[2]);
    // Nothing fits at first. The insert trims the two dead entries, 524288 pixels, and then finds
    // room in the same call.
    auto b = AddOne(512, 512);
    auto e = PackTexture::FindEntry(b->tex->GetInstanceID());
    ASSERT_NE(e, nullptr);
    // Either freed square will do; the test does not depend on which one the scan picks.
    EXPECT_TRUE((e->rect.x == r1.x && e->rect.y == r1.y) || (e->rect.x == r2.x && e->rect.y == r2.y));
    EXPECT_EQ(PackTexture::GetPack(0)->used().size(), 3u);
    // The trim made the room, so no rebuild may be asked for.
    EXPECT_FALSE(PackTexture::reBuildPending());
}

TEST_F(TrimTest, TrimLeavesTheMappingOfANewerEntryOfTheSameTexture) {
    auto tex = Pattern(200, 200);
    auto first = MakeHolder(tex);
    ASSERT_TRUE(PackTexture::Add(first));
    auto old = PackTexture::FindEntry(tex->GetInstanceID());
    PackTexture::Remove(first);
    // A repaint with no holder drops the mapping; the old entry stays on the page.
    auto* page = PackTexture::GetPack(0);
    page->texture()->SimulateDeviceLoss();
    PackTexture::CheckTexture();
    ASSERT_EQ(PackTexture::FindEntry(tex->GetInstanceID()), nullptr);
    // The texture comes back: a new entry for it.
    auto second = MakeHolder(tex);
    // With the mapping gone, Add cannot find the old entry and places the texture a second time.
    // The page now holds two entries with one texture id, and only the newer is mapped.
    ASSERT_TRUE(PackTexture::Add(second));
    auto fresh = PackTexture::FindEntry(tex->GetInstanceID());
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, old);
    // Enough dead area for a trim: the old entry goes, the new mapping stays.
    auto dead = AddOne(400, 400);
    // The old entry's 40000 pixels are under a tenth of the page; another 160000 bring the trim
    // about.
    PackTexture::Remove(dead);
    ASSERT_TRUE(page->Trim());
    // Dropping the mapping by texture id alone would lose the live entry here, so the trim has to
    // spare a mapping that belongs to another entry.
    EXPECT_EQ(PackTexture::FindEntry(tex->GetInstanceID()), fresh);
    EXPECT_EQ(std::count(page->used().begin(), page->used().end(), old), 0);
}

// ---- Holder list ----

TEST_F(PackTest, HolderListGrowsAndCompacts) {
    auto tex = Pattern(8, 8);
    std::vector<std::shared_ptr<Holder>> hs;
    for (int i = 0; i < 9; ++i) {
        hs.push_back(MakeHolder(tex));
        ASSERT_TRUE(PackTexture::Add(hs.back()));
    }
    auto e = PackTexture::FindEntry(tex->GetInstanceID());
    // Nine holders of one texture share a single entry, each with its own reference.
    EXPECT_EQ(e->refCount(), 9);
    EXPECT_EQ(e->refCapacity(), 16);
    // Gone, removed and changed holders are dropped by the clean-up, in order.
    hs[1]->alive = false;
    PackTexture::Remove(hs[2]);
    // The holder is alive but now returns another texture, so its reference to this entry is out
    // of date.
    hs[3]->tex = Pattern(8, 8);
    // Releases the last strong reference; the entry's list must notice that rather than keep the
    // holder alive.
    hs[4].reset();
    EXPECT_TRUE(e->CheckRefs());
    // Holders 1 to 4 are gone, each for a different reason, which leaves 0, 5, 6, 7 and 8.
    EXPECT_EQ(e->refCount(), 5);
    EXPECT_TRUE(e->ContainsRef(hs[0].get()));
    EXPECT_FALSE(e->ContainsRef(hs[2].get()));
    // Removal must still find a holder whose place in the list has changed through the clean-up,
    // and must not lose the ones after it.
    e->RemoveRef(hs[5].get());
    EXPECT_EQ(e->refCount(), 4);
    EXPECT_FALSE(e->ContainsRef(hs[5].get()));
    EXPECT_TRUE(e->ContainsRef(hs[8].get()));
}

}  // namespace
}  // namespace pack_test
