// The 2D polygon collider's point test: its outline placed in the world through its object's
// transform (offset, position, rotation, scale) and seen along z.

#include <vector>

#include "engine_fixture.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/physics2d/PolygonCollider2D.h"

namespace torvex::test {
namespace {

// Gives a PolygonCollider2D an outline and compares OverlapPoint, which takes world coordinates,
// with known answers. Position, angles and scale belong to the object's transform while the offset
// belongs to the collider, so a case sets both before it asks. Outlines too short to enclose an
// area are also tried through ContainsLocalPoint.
class PolygonColliderTest : public EngineTest {};

TEST_F(PolygonColliderTest, WorldPointsThroughTheTransform) {
    auto go = SceneObject::Create("Poly");
    auto poly = go->AddComponent<PolygonCollider2D>();
    // A concave "L": the square 0..2 x 0..2 without its top-right quarter.
    poly->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // Undoing the transform on the point explains a row. For the quarter turn, (-0.5, 1.5) turned
    // back is (1.5, 0.5), inside the foot; for the x3 scale, (5.5, 1.0) becomes about (1.83,
    // 0.33).
    struct Case {
        const char* what;
        Vec3 position;
        Vec3 euler;
        Vec3 scale;
        Vec2 offset;
        Vec2 point;
        bool inside;
    } cases[] = {
        {"inside the foot", {}, {}, {1, 1, 1}, {}, {1.5f, 0.5f}, true},
        {"in the cut-out corner", {}, {}, {1, 1, 1}, {}, {1.5f, 1.5f}, false},
        {"outside", {}, {}, {1, 1, 1}, {}, {-0.5f, 0.5f}, false},
        {"moved", {10, 20, 5}, {}, {1, 1, 1}, {}, {10.5f, 21.5f}, true},
        {"moved, the old place", {10, 20, 5}, {}, {1, 1, 1}, {}, {0.5f, 0.5f}, false},
        {"offset", {}, {}, {1, 1, 1}, {-2, 0}, {-1.5f, 0.5f}, true},
        {"scaled x3", {}, {}, {3, 3, 1}, {}, {5.5f, 1.0f}, true},
        {"turned a quarter about z", {}, {0, 0, 90}, {1, 1, 1}, {}, {-0.5f, 1.5f}, true},
        {"turned, the unturned foot", {}, {0, 0, 90}, {1, 1, 1}, {}, {1.5f, 0.5f}, false},
    };
    // One object serves all rows, so each row writes all four settings; a skipped one would carry
    // over.
    for (const Case& c : cases) {
        go->transform()->SetPosition(c.position);
        go->transform()->SetLocalEulerAngles(c.euler);
        go->transform()->SetLocalScale(c.scale);
        poly->SetOffset(c.offset);
        EXPECT_EQ(poly->OverlapPoint(c.point), c.inside) << c.what;
    }
}

TEST_F(PolygonColliderTest, FewerThanThreePointsEncloseNothing) {
    auto poly = SceneObject::Create("Poly")->AddComponent<PolygonCollider2D>();
    EXPECT_FALSE(poly->OverlapPoint({0, 0}));
    // The origin lies on the segment between these points, yet a segment has no interior.
    poly->SetPoints({{-1, -1}, {1, 1}});
    EXPECT_FALSE(poly->OverlapPoint({0, 0}));
    EXPECT_FALSE(poly->ContainsLocalPoint({0, 0}));
}

}  // namespace
}  // namespace torvex::test
