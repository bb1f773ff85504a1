/*
 * Checks Mat4, a 4x4 double matrix stored column-major in e[16]: construction orders, element-wise
 * and matrix products, vector transforms, rotation, projection and look-at builders, inversion,
 * the 2D affine bridge, and composing and decomposing position, rotation and scale. Vectors are
 * columns, so in a * b the right operand acts first, and modifiers such as translate and rotateZ
 * multiply on the right. Exact checks are used where the arithmetic is exact, element-wise
 * expectNear elsewhere.
 */
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "tests/math/MathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Tavrolin::Fill {
namespace {

// The flag says whether the sixteen arguments are already in storage order, column by column;
// false reads them as rows, so counting(false) has rows 1 2 3 4, 5 6 7 8 and so on.
Mat4 counting(bool columnMajor) { return Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, columnMajor); }

TEST(Mat4, StorageAndConstructionOrders) {
    const Mat4 col = counting(true);
    EXPECT_EQ(col.e[1], 2); // row 1, column 0
    EXPECT_EQ(col.e[4], 5);
    const Mat4 row = counting(false);
    EXPECT_EQ(row.e[1], 5);
    EXPECT_EQ(row.e[4], 2);
    // set() takes its arguments in row order; Mat4(false) starts as the zero matrix and Mat4(true)
    // as the identity.
    Mat4 s(false);
    s.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(s, row);
    const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Mat4(values, true), col);
    EXPECT_EQ(Mat4(values, false), row);
    EXPECT_EQ(row.getRow(0), Vec4(1, 2, 3, 4));
    EXPECT_EQ(row.getColumn(0), Vec4(1, 5, 9, 13));

    const Vec4 a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 10, 11, 12), d(13, 14, 15, 16);
    // The Vec4 form's flag runs the other way: true means rows.
    EXPECT_EQ(Mat4(a, b, c, d, true).getRow(0), a);
    EXPECT_EQ(Mat4(a, b, c, d, true), row);
    EXPECT_EQ(Mat4(a, b, c, d, false).getColumn(0), a);
    EXPECT_EQ(Mat4(a, b, c, d, false), col);

    // Storage is e[column * 4 + row]: row 2 runs from e[2] to e[14], column 1 fills e[4] to e[7].
    Mat4 m(false);
    m.setRow(2, Vec4(1, 2, 3, 4));
    EXPECT_EQ(m.e[2], 1);
    EXPECT_EQ(m.e[14], 4);
    m.setColumn(1, Vec4(5, 6, 7, 8));
    EXPECT_EQ(m.e[4], 5);
    EXPECT_EQ(m.e[7], 8);
    Mat4 z(false);
    for (double v : z.e) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(Mat4::identity(), Mat4(true));
}

TEST(Mat4, ElementWiseArithmetic) {
    Mat4 i(true);
    i.subtract(Mat4(true));
    EXPECT_EQ(i, Mat4(false));
    const Mat4 start = counting(true);
    Mat4 m = start;
    m.add(counting(false));
    m.subtract(counting(false));
    EXPECT_EQ(m, start);
    Mat4 out(false);
    Mat4::add(start, start, out);
    EXPECT_EQ(out, start * 2.0);
    Mat4::subtract(start, start, out);
    EXPECT_EQ(out, Mat4(false));
    EXPECT_EQ((start + start) - start, start);
    // Equality allows 1e-12 per element but not 2e-12.
    Mat4 near(false);
    near.e[7] = 1e-12;
    EXPECT_EQ(near, Mat4(false));
    near.e[7] = 2e-12;
    EXPECT_NE(near, Mat4(false));
}

TEST(Mat4, ProductOrderAndAliasing) {
    Mat4 t;
    t.setTranslate(10, 0, 0);
    Mat4 s;
    s.setScale(2, 2, 2);
    // t s: scale first, then translate.
    expectNear((t * s) * Vec3(1, 0, 0), Vec3(12, 0, 0), 0);
    expectNear((s * t) * Vec3(1, 0, 0), Vec3(22, 0, 0), 0);
    Mat4 a = t;
    // Either input may also be the output; the result still equals t * s.
    Mat4::mult(a, s, a); // out aliases a
    EXPECT_EQ(a, t * s);
    Mat4 b = s;
    Mat4::mult(t, b, b); // out aliases b
    EXPECT_EQ(b, t * s);
    Mat4 c = t;
    // The member mult right-multiplies: c becomes c * s.
    c.mult(s);
    EXPECT_EQ(c, t * s);
    // Hand product of the counting matrices (row-major reading): row 0 of A times column 0.
    const Mat4 p = counting(false) * counting(false);
    EXPECT_EQ(p.getRow(0), Vec4(90, 100, 110, 120));
    EXPECT_EQ(p.getRow(3), Vec4(426, 484, 542, 600));
}

TEST(Mat4, VectorProducts) {
    Mat4 m;
    m.setTranslate(1, 2, 3);
    // A Vec4 keeps its w, so w 0 ignores the translation and w 2 doubles it: (1 + 2, 1 + 4, 1 +
    // 6).
    EXPECT_EQ(m * Vec4(1, 1, 1, 0), Vec4(1, 1, 1, 0));
    EXPECT_EQ(m.mult(Vec4(1, 1, 1, 2)), Vec4(3, 5, 7, 2));
    // A Vec3 is treated as a point with w 1 and no perspective divide.
    EXPECT_EQ(m * Vec3(1, 1, 1), Vec3(2, 3, 4));
    EXPECT_EQ(m.mult(Vec3(0, 0, 0)), Vec3(1, 2, 3));
    EXPECT_EQ(m.multWithoutTranslate(Vec3(1, 1, 1)), Vec3(1, 1, 1));
    // Only e[15] is changed from the default identity; multAndProject divides by the resulting w
    // of 2.
    Mat4 w;
    w.e[15] = 2;
    EXPECT_EQ(w.multAndProject(Vec3(2, 4, 6)), Vec3(1, 2, 3));
    EXPECT_EQ(w * Vec3(2, 4, 6), Vec3(2, 4, 6)); // no divide
}

TEST(Mat4, RotationBuilders) {
    struct Row {
        const char* name;
        Mat4 m;
        Vec3 in, out;
    };
    Mat4 rx, ry, rz, axisZ, axisScaled, zeroAxis;
    // Rotations are right-handed: a quarter turn about x takes y to z, about y takes z to x, about
    // z takes x to y.
    rx.setXRotation(M_PI / 2);
    ry.setYRotation(M_PI / 2);
    rz.setZRotation(M_PI / 2);
    axisZ.setRotation(M_PI / 2, Vec3(0, 0, 1));
    axisScaled.setRotation(M_PI / 2, 0, 0, 5); // axis normalised first
    zeroAxis.setRotation(M_PI / 2, Vec3()); // zero axis becomes x
    const std::vector<Row> rows = {
        {"x: y to z", rx, {0, 1, 0}, {0, 0, 1}},
        {"y: z to x", ry, {0, 0, 1}, {1, 0, 0}},
        {"z: x to y", rz, {1, 0, 0}, {0, 1, 0}},
        {"axis z", axisZ, {1, 0, 0}, {0, 1, 0}},
        {"unnormalised axis", axisScaled, {1, 0, 0}, {0, 1, 0}},
        {"zero axis is x", zeroAxis, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expectNear(r.m * r.in, r.out, 1e-15);
    }
    // The axis-angle builder about (1, 1, 1) permutes the axes at 120 degrees.
    Mat4 diag;
    diag.setRotation(2 * M_PI / 3, 1, 1, 1);
    expectNear(diag * Vec3(1, 0, 0), Vec3(0, 1, 0), 1e-15);
}

TEST(Mat4, RightMultiplyingModifiers) {
    Mat4 m;
    m.setScale(2, 2, 2);
    // translate multiplies on the right, so the origin is first moved to (1, 0, 0) and then scaled
    // to (2, 0, 0).
    m.translate(1, 0, 0); // translate acts first
    expectNear(m * Vec3(0, 0, 0), Vec3(2, 0, 0), 0);
    Mat4 n;
    n.setTranslate(1, 0, 0);
    n.scale(Vec3(2, 3, 4)); // scale acts first
    // (1, 1, 1) is scaled to (2, 3, 4), then translated by (1, 0, 0).
    expectNear(n * Vec3(1, 1, 1), Vec3(3, 3, 4), 0);
    n.translate(Vec4(1, 1, 1, 99)); // w ignored
    // The new translate acts first: origin to (1, 1, 1), scaled to (2, 3, 4), then moved to (3, 3,
    // 4).
    expectNear(n * Vec3(0, 0, 0), Vec3(3, 3, 4), 0);
    Mat4 r;
    r.setTranslate(5, 0, 0);
    r.rotateZ(M_PI / 2); // (1,0,0) -> (0,1,0) -> (5,1,0)
    expectNear(r * Vec3(1, 0, 0), Vec3(5, 1, 0), 1e-15);
    Mat4 r2;
    r2.setTranslate(5, 0, 0);
    r2.rotate(M_PI / 2, Vec3(0, 0, 2));
    // rotate normalises its axis, so (0, 0, 2) builds the same matrix as rotateZ.
    EXPECT_EQ(r2, r);
    Mat4 r3;
    r3.rotateX(M_PI / 2);
    r3.rotateY(M_PI / 2);
    Mat4 x, y;
    x.setXRotation(M_PI / 2);
    y.setYRotation(M_PI / 2);
    // rotateX then rotateY on the identity builds Rx * Ry, so the y turn acts on a vector first.
    EXPECT_EQ(r3, x * y);
}

TEST(Mat4, Projections) {
    Mat4 o;
    o.setOrtho(0, 100, 0, 50, -1, 1);
    // With these arguments x 0..100 maps to -1..1 and y 0..50 maps to +1..-1, so y is flipped; z 0
    // stays 0.
    expectNear(o * Vec3(100, 50, 0), Vec3(1, -1, 0), 1e-15);
    expectNear(o * Vec3(0, 0, 0), Vec3(-1, 1, 0), 1e-15);
    Mat4 p;
    p.setPerspective(M_PI / 2, 2, 1, 3);
    // tan(45 deg) = 1: m00 = 1/2, m11 = 1; the near plane maps to z = -1, the far to +1.
    expectNear(p.multAndProject(Vec3(2, 1, -1)), Vec3(1, 1, -1), 1e-15);
    expectNear(p.multAndProject(Vec3(0, 0, -3)), Vec3(0, 0, 1), 1e-15);
    // The bottom-right entry is 0, so w depends on z alone; z -1 gives the divisor 1 used for the
    // first point above.
    EXPECT_EQ(p.e[15], 0);
    Mat4 f;
    f.setFrustum(-1, 1, -2, 2, 1, 3);
    // The top-right near corner (1, 2, -1) goes to (1, 1, -1), and the bottom-left far corner (-3,
    // -6, -3), three times as far out, to (-1, -1, 1).
    expectNear(f.multAndProject(Vec3(1, 2, -1)), Vec3(1, 1, -1), 1e-15);
    expectNear(f.multAndProject(Vec3(-3, -6, -3)), Vec3(-1, -1, 1), 1e-15);
}

TEST(Mat4, LookAt) {
    Mat4 m;
    m.setTranslate(4, 5, 6);
    // setLookAt replaces only the rotation part: the translation set just before survives, and a
    // view down -z with y up adds no turn.
    m.setLookAt(Vec3(0, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    EXPECT_EQ(m, [] {
        Mat4 t;
        t.setTranslate(4, 5, 6);
        return t;
    }()); // looking down -z: no turn
    Mat4 side;
    side.setLookAt(0, 0, 0, 1, 0, 0, 0, 1, 0); // looking down +x
    EXPECT_EQ(side.getColumn(2).getVec3(), Vec3(-1, 0, 0)); // z = eye - target
    EXPECT_EQ(side.getColumn(0).getVec3(), Vec3(0, 0, 1)); // up x z
    // Up parallel to the view: the zero cross product normalises to (1, 0, 0), which
    // still completes an orthonormal basis.
    Mat4 up;
    up.setLookAt(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 1, 0));
    EXPECT_EQ(up.getColumn(0).getVec3(), Vec3(1, 0, 0));
    // The y column is z x x: (0, -1, 0) x (1, 0, 0) = (0, 0, 1).
    EXPECT_EQ(up.getColumn(1).getVec3(), Vec3(0, 0, 1));
    EXPECT_EQ(up.getColumn(2).getVec3(), Vec3(0, -1, 0));
}

TEST(Mat4, InverseAndDeterminant) {
    Mat4 singular = counting(false);
    singular.setRow(2, Vec4(0, 0, 0, 0));
    Mat4 out = counting(true);
    // A singular matrix makes getInverse return false and write the identity into out, overwriting
    // the counting values.
    EXPECT_FALSE(singular.getInverse(out));
    EXPECT_EQ(out, Mat4(true));
    EXPECT_EQ(counting(false).determinant(), 0); // rows in arithmetic progression

    Mat4 s;
    s.setScale(2, 4, 8);
    // A scale inverts to the reciprocal scale exactly, and its determinant is 2 * 4 * 8 = 64.
    ASSERT_TRUE(s.getInverse(out));
    Mat4 d;
    d.setScale(0.5, 0.25, 0.125);
    EXPECT_EQ(out, d);
    EXPECT_EQ(s.determinant(), 64);

    Mat4 m;
    m.compose(Vec3(1, -2, 3), Quaternion(Vec3(1, 2, 2) * (1.0 / 3), 0.7), Vec3(2, 0.5, 3));
    m.e[3] = 0.1; // not affine either
    Mat4 inv;
    ASSERT_TRUE(m.getInverse(inv));
    expectNear(m * inv, Mat4(true), 1e-14);
    expectNear(inv * m, Mat4(true), 1e-14);
    // det of the composed matrix: 2 * 0.5 * 3 for the affine part, then the 0.1
    // perturbation; checked against the determinant of the inverse instead.
    EXPECT_NEAR(m.determinant() * inv.determinant(), 1, 1e-13);
    Mat4 self = m;
    ASSERT_TRUE(self.getInverse(self)); // out may be this
    EXPECT_EQ(self, inv);
}

TEST(Mat4, TransposeAndScale) {
    Mat4 t = counting(true);
    // setTranspose works in place and transpose(out) writes into another matrix; either swaps the
    // column and row readings of the counting values.
    t.setTranspose();
    EXPECT_EQ(t, counting(false));
    Mat4 out;
    counting(false).transpose(out);
    EXPECT_EQ(out, counting(true));
    Mat4 s;
    s.setScale(1, -3, 2);
    // The largest axis scale is taken by magnitude, so -3 gives 3.
    EXPECT_EQ(s.getMaxScaleOnAxis(), 3);
}

TEST(Mat4, AffineBridgeAndHostConversion) {
    const Affine a(1, 2, 3, 4, 5, 6);
    Mat4 m = counting(true);
    // setWithAffine overwrites all sixteen entries, discarding the counting values.
    m.setWithAffine(a);
    // a c e in row 0, b d f in row 1, the rest identity.
    EXPECT_EQ(m, Mat4(1, 3, 0, 5, 2, 4, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1, false));
    EXPECT_EQ(m.getAffine(), a);
    Mat4 noisy = m;
    noisy.e[2] = 9;
    // getAffine reads only the six entries setWithAffine fills, so a change in row 2 is ignored.
    EXPECT_EQ(noisy.getAffine(), a);

    const Mat4 c = Mat4::getAEToGLConversionMatrix(1920, 1080);
    // The conversion moves the origin to the centre, flips y and negates z: (0, 0) becomes (-960,
    // 540) for 1920 by 1080.
    EXPECT_EQ(c * Vec3(0, 0, 0), Vec3(-960, 540, 0));
    EXPECT_EQ(c * Vec3(1920, 1080, 0), Vec3(960, -540, 0));
    EXPECT_EQ(c * Vec3(0, 0, 5), Vec3(-960, 540, -5));
}

TEST(Mat4, QuaternionMatrixMatchesAxisAngle) {
    const Vec3 axis = Vec3(2, -1, 2) * (1.0 / 3);
    Mat4 fromQ;
    // The axis has length 1, (4 + 1 + 4) / 9 under the root, so both builders see the same unit
    // axis; setWithQuaternion also replaces every entry, as the identity check over counting(true)
    // shows.
    fromQ.setWithQuaternion(Quaternion(axis, 1.1));
    Mat4 fromAxis;
    fromAxis.setRotation(1.1, axis);
    expectNear(fromQ, fromAxis, 1e-15);
    Mat4 id = counting(true);
    id.setWithQuaternion(Quaternion());
    EXPECT_EQ(id, Mat4(true));
}

TEST(Mat4, ComposeDecomposeRoundTrip) {
    const Quaternion q(Vec3(0.6, 0, 0.8), 0.9);
    struct Row {
        const char* name;
        Vec3 position, scale;
        bool pivot;
    };
    const std::vector<Row> rows = {
        {"plain", {1, 2, 3}, {2, 3, 4}, false},
        {"unit scale", {-5, 0, 7}, {1, 1, 1}, false},
        {"pivot", {1, 2, 3}, {2, 0.5, 1}, true},
        {"pivot, unit scale", {10, -2, 0}, {1, 1, 1}, true},
    };
    const Vec3 pivot(4, -3, 2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Mat4 m;
        if (r.pivot) {
            m.compose(pivot, r.position, q, r.scale);
            // The pivot lands on the position.
            expectNear(m * pivot, r.position, 1e-13);
        } else {
            m.compose(r.position, q, r.scale);
        }
        Vec3 p, s;
        Quaternion back(0, 0, 0, 0);
        if (r.pivot) {
            m.decompose(pivot, p, back, s);
        } else {
            m.decompose(p, back, s);
        }
        expectNear(p, r.position, 1e-13);
        expectNear(s, r.scale, 1e-13);
        // q and -q describe the same rotation, so the recovered quaternion is compared after
        // matching the sign of w.
        const double sign = back.w * q.w < 0 ? -1 : 1;
        EXPECT_NEAR(back.x, sign * q.x, 1e-13);
        EXPECT_NEAR(back.y, sign * q.y, 1e-13);
        EXPECT_NEAR(back.z, sign * q.z, 1e-13);
        EXPECT_NEAR(back.w, sign * q.w, 1e-13);
    }
}

TEST(Mat4, ComposeWithPivotMeaning) {
    // v -> position + R (scale * (v - pivot)), worked by hand for a quarter turn about z.
    Mat4 m;
    // Arguments are pivot, position, rotation and scale.
    m.compose(Vec3(1, 1, 1), Vec3(10, 0, 0), Quaternion(Vec3(0, 0, 1), M_PI / 2), Vec3(2, 3, 1));
    // v = (2, 1, 1): v - pivot = (1, 0, 0), scaled (2, 0, 0), turned (0, 2, 0).
    expectNear(m * Vec3(2, 1, 1), Vec3(10, 2, 0), 1e-14);
    // v = (1, 2, 1): (0, 1, 0) -> (0, 3, 0) -> (-3, 0, 0).
    expectNear(m * Vec3(1, 2, 1), Vec3(7, 0, 0), 1e-14);
}

TEST(Mat4, DecomposeMirroredAndFlat) {
    Mat4 mirror;
    mirror.setScale(-2, 3, 4);
    Vec3 p, s;
    Quaternion q;
    // The mirroring stays in the x scale, -2, and the rotation comes back as the identity up to
    // sign.
    mirror.decompose(p, q, s);
    expectNear(s, Vec3(-2, 3, 4), 1e-15);
    EXPECT_NEAR(std::fabs(q.w), 1, 1e-15);

    Mat4 flat;
    flat.setScale(2, 0, 5);
    flat.decompose(p, q, s);
    // A zero scale comes back as exactly 1e-6 rather than 0.
    expectNear(s, Vec3(2, 1e-6, 5), 0);
}

} // namespace
} // namespace Tavrolin::Fill
