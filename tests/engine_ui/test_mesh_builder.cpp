/*
 * Pins down how the mesh builder stores vertices and indexes and gives them back. The tests feed
 * it single vertices, quads, triangles or a flat stream, then read them back one by one, as a
 * stream or through a filled mesh. They also check which calls throw.
 */
#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace torvex {
namespace {

UiVertex At(float x, float y) {
    UiVertex v;
    v.position = {x, y, 0};
    return v;
}

TEST(MeshBuilder, VertexRecordDefaults) {
    UiVertex v;
    EXPECT_EQ(v.normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(v.tangent, (Vec4{1, 0, 0, -1}));
    EXPECT_EQ(v.color, (Rgba8{255, 255, 255, 255}));
}

TEST(MeshBuilder, QuadsIndexFromTheCountBeforeTheAdd) {
    MeshBuilder b;
    b.AddVert({9, 9, 0}, Rgba8(1, 2, 3, 4), {0.5f, 0.25f});
    UiVertex q[4] = {At(0, 0), At(0, 1), At(1, 1), At(1, 0)};
    b.AddUIVertexQuad(q);
    EXPECT_EQ(b.currentVertCount(), 5);
    // The lone vertex already holds index 0, so the quad's corners become 1 to 4 and its two
    // triangles 1, 2, 3 and 3, 4, 1.
    EXPECT_EQ(b.indices(), (std::vector<int32_t>{1, 2, 3, 3, 4, 1}));
    UiVertex first = b.PopulateUIVertex(0);
    EXPECT_EQ(first.color, Rgba8(1, 2, 3, 4));
    EXPECT_EQ(first.uv0, (Vec4{0.5f, 0.25f, 0, 0}));
}

TEST(MeshBuilder, StreamOutIsThreeRecordsPerTriangleInIndexOrder) {
    MeshBuilder b;
    UiVertex q[4] = {At(0, 0), At(0, 1), At(1, 1), At(1, 0)};
    b.AddUIVertexQuad(q);
    std::vector<UiVertex> s;
    b.GetUIVertexStream(s);
    ASSERT_EQ(s.size(), 6u);
    const float xs[6] = {0, 0, 1, 1, 1, 0};
    const float ys[6] = {0, 1, 1, 1, 0, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s[i].position, (Vec3{xs[i], ys[i], 0})) << i;

    // Feeding the stream back replaces the contents: 4 vertices become 6, not 10, and corners once
    // shared between triangles are now separate records.
    s[0].position = {7, 7, 0};
    b.AddUIVertexTriangleStream(s);
    EXPECT_EQ(b.currentVertCount(), 6);
    EXPECT_EQ(b.indices(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(b.PopulateUIVertex(0).position, (Vec3{7, 7, 0}));
    // Five records are not a whole number of triangles, so the stream is refused.
    s.pop_back();
    EXPECT_THROW(b.AddUIVertexTriangleStream(s), corelib::ArgumentException);
}

TEST(MeshBuilder, ReadWriteAndFill) {
    MeshBuilder b;
    b.AddVert({0, 0, 0}, Rgba8(10, 20, 30, 40), {0, 0});
    b.AddVert({1, 0, 0}, Rgba8(10, 20, 30, 40), {1, 0});
    b.AddVert({0, 1, 0}, Rgba8(10, 20, 30, 40), {0, 1});
    b.AddTriangle(0, 2, 1);
    UiVertex v = b.PopulateUIVertex(1);
    v.uv0 = {0.75f, 0.5f, 0, 0};
    b.SetUIVertex(v, 1);

    Mesh m;
    b.FillMesh(m);
    EXPECT_EQ(m.vertexCount(), 3);
    EXPECT_EQ(m.uv()[1], (Vec2{0.75f, 0.5f}));
    EXPECT_EQ(m.colors()[2], Rgba8(10, 20, 30, 40));
    EXPECT_EQ(m.triangles(), (std::vector<int32_t>{0, 2, 1}));

    b.Clear();
    EXPECT_EQ(b.currentVertCount(), 0);
    EXPECT_EQ(b.currentIndexCount(), 0);
}

TEST(MeshBuilder, IndexesOutsideTheVerticesThrow) {
    MeshBuilder b;
    b.AddVert({0, 0, 0}, Rgba8(), {0, 0});
    EXPECT_THROW(b.AddTriangle(0, 0, 1), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(b.PopulateUIVertex(-1), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(b.SetUIVertex(UiVertex{}, 1), corelib::ArgumentOutOfRangeException);
    // The refused triangle has two valid corners, yet none of its indexes may stay behind.
    EXPECT_EQ(b.currentIndexCount(), 0);
}

}  // namespace
}  // namespace torvex
