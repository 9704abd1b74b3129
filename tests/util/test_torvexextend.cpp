#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "util/TorvexExtend.h"

using torvex::Vec3;
using vask::util::TorvexExtend;

namespace {

const float kHalfPi = static_cast<float>(std::numbers::pi / 2);

TEST(TorvexExtend, RotateAxisLeavesDegenerateCasesAlone) {
    const Vec3 v(1, 2, 3);
    EXPECT_TRUE(TorvexExtend::RotateAxis(Vec3(), Vec3(0, 0, 1), 1.0f).Equals(Vec3()));
    EXPECT_TRUE(TorvexExtend::RotateAxis(v, Vec3(), 1.0f).Equals(v));
    EXPECT_TRUE(TorvexExtend::RotateAxis(Vec3(0, 0, 2), Vec3(0, 0, 5), 1.0f).Equals(Vec3(0, 0, 2)));
    EXPECT_TRUE(TorvexExtend::RotateAxis(Vec3(0, 0, -2), Vec3(0, 0, 5), 1.0f).Equals(Vec3(0, 0, -2)));
}

TEST(TorvexExtend, RotateAxisQuarterTurn) {
    // (1, 0, 0) about z by pi/2 turns toward w x a = -y: x becomes the cosine of a 32-bit pi/2
    // (about -4.37e-8), which is not snapped.
    const Vec3 r = TorvexExtend::RotateAxis(Vec3(1, 0, 0), Vec3(0, 0, 1), kHalfPi);
    EXPECT_EQ(r.x, std::cos(kHalfPi));
    EXPECT_NE(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, -1.0f);
    EXPECT_EQ(r.z, 0.0f);
    // A longer axis gives the same rotation.
    const Vec3 r2 = TorvexExtend::RotateAxis(Vec3(1, 0, 0), Vec3(0, 0, 3), kHalfPi);
    EXPECT_FLOAT_EQ(r2.y, -1.0f);
    // Tiny results snap to zero.
    const Vec3 tiny = TorvexExtend::RotateAxis(Vec3(1e-11f, 1, 0), Vec3(0, 1, 1), 0.0f);
    EXPECT_EQ(tiny.x, 0.0f);
}

TEST(TorvexExtend, RotateXYZ) {
    const struct {
        char axis;
        Vec3 in;
        float angle;
        Vec3 expect;
    } cases[] = {
        {'x', {1, 2, 3}, 0.0f, {1, 2, 3}},
        {'x', {5, 1, 0}, kHalfPi, {5, std::cos(kHalfPi), 1}},
        {'y', {1, 7, 0}, kHalfPi, {std::cos(kHalfPi), 7, 1}},
        {'z', {1, 0, 9}, kHalfPi, {std::cos(kHalfPi), 1, 9}},
    };
    for (const auto& c : cases) {
        const Vec3 r = c.axis == 'x' ? TorvexExtend::RotateX(c.in, c.angle)
                       : c.axis == 'y' ? TorvexExtend::RotateY(c.in, c.angle)
                                       : TorvexExtend::RotateZ(c.in, c.angle);
        EXPECT_FLOAT_EQ(r.x, c.expect.x) << c.axis;
        EXPECT_FLOAT_EQ(r.y, c.expect.y) << c.axis;
        EXPECT_FLOAT_EQ(r.z, c.expect.z) << c.axis;
    }
    // The copied component is returned unchanged, even when tiny.
    EXPECT_EQ(TorvexExtend::RotateX(Vec3(1e-20f, 1, 0), 0.5f).x, 1e-20f);
    EXPECT_EQ(TorvexExtend::RotateZ(Vec3(1e-20f, 0, 1), 0.0f).x, 0.0f);
}

TEST(TorvexExtend, HasVolume) {
    EXPECT_TRUE(TorvexExtend::HasVolume(torvex::Bounds(Vec3(), Vec3(1, 1, 1))));
    EXPECT_FALSE(TorvexExtend::HasVolume(torvex::Bounds(Vec3(), Vec3(1, 0, 1))));
    EXPECT_FALSE(TorvexExtend::HasVolume(torvex::Bounds(Vec3(), Vec3(1, 1, -1))));
}

TEST(TorvexExtend, WebRequestTests) {
    using Opt = std::optional<std::string>;
    const struct {
        Opt error, status;
        const char* body;
        bool resError, notFound, badLength;
    } cases[] = {
        {std::nullopt, "HTTP/1.1 200 OK", "data", false, false, false},
        {"404 Not Found", "HTTP/1.1 404 Not Found", "", true, true, false},
        {"HTTP 404 Not Found", std::nullopt, "", true, false, false},
        {"Bad file length: 10 of 20", "HTTP/1.1 200 OK", "", true, false, true},
        {"Transfer failed: Bad file length", std::nullopt, "", true, false, false},
        {"", "HTTP/1.1 302 Found", "<!DOCTYPE HTML><html>", true, false, false},
        {std::nullopt, "HTTP/1.1 206 Partial Content", "<!DOCTYPE HTML>", false, false, false},
        {std::nullopt, "HTTP/1.1 302 Found", "plain", false, false, false},
        {std::nullopt, std::nullopt, "<!DOCTYPE HTML>", false, false, false},
        {std::nullopt, "HTTP/1.0 404 Not Found", "", false, true, false},
    };
    for (const auto& c : cases) {
        const std::string label = c.error.value_or("<none>") + " | " + c.status.value_or("<none>");
        EXPECT_EQ(TorvexExtend::HasGetResError(c.error, c.status, c.body), c.resError) << label;
        EXPECT_EQ(TorvexExtend::Is404NotFound(c.error, c.status), c.notFound) << label;
        EXPECT_EQ(TorvexExtend::IsBadFileLength(c.error), c.badLength) << label;
    }
    EXPECT_FALSE(TorvexExtend::HasGetResError(static_cast<const torvex::WebRequest*>(nullptr)));
    EXPECT_FALSE(TorvexExtend::Is404NotFound(static_cast<const torvex::WebRequest*>(nullptr)));
    EXPECT_FALSE(TorvexExtend::IsBadFileLength(static_cast<const torvex::WebRequest*>(nullptr)));
}

}  // namespace
