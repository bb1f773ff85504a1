/*
 * Builds, converts and combines quaternions stored as x, y, z, w, which rotate vectors when the
 * quaternion has unit length. A quaternion can be made from an axis and angle, a 4x4 matrix, Euler
 * angles or a pair of directions, and can be written to or read from a flat array. Products follow
 * Hamilton's rule, and quaternionMulVec3 applies the rotation to a vector. slerp and lerp blend
 * two rotations along the shorter arc. Angles passed in are radians, but getRotationAngle returns
 * degrees.
 */
#include "math/Quaternion.h"

#include "math/Mat4.h"

#include <cmath>

namespace Tavrolin::Fill {

// Rotates by angle radians about axis. The axis is used as given, so only a unit axis yields a
// unit quaternion; set(axis, angle) normalizes it first.
Quaternion::Quaternion(const Vec3& axis, double angle) {
    const double s = std::sin(angle / 2);
    set(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

Quaternion::Quaternion(const Vec3& from, const Vec3& to) : Quaternion() { setWithDirection(from, to); }

void Quaternion::set(const Vec3& axis, double angle) {
    Vec3 n = axis;
    n.normalize();
    *this = Quaternion(n, angle);
}

void Quaternion::setWithArray(const double* array, int offset) {
    set(array[offset], array[offset + 1], array[offset + 2], array[offset + 3]);
}

void Quaternion::toArray(double* array, int offset) const {
    array[offset] = x;
    array[offset + 1] = y;
    array[offset + 2] = z;
    array[offset + 3] = w;
}

// Reads the upper-left 3x3 block with the same column-major indexing as Mat4, then picks the
// branch whose divisor is largest, so s never gets near zero. Example: the identity has trace 3,
// so s = 0.5 / sqrt(4) = 0.25 and the result is (0, 0, 0, 1).
void Quaternion::setWithMat4(const Mat4& m) {
    auto at = [&m](int r, int c) { return m.e[4 * c + r]; };
    const double m00 = at(0, 0), m01 = at(0, 1), m02 = at(0, 2);
    const double m10 = at(1, 0), m11 = at(1, 1), m12 = at(1, 2);
    const double m20 = at(2, 0), m21 = at(2, 1), m22 = at(2, 2);
    const double trace = m00 + m11 + m22;
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1);
        set((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25 / s);
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2 * std::sqrt(1 + m00 - m11 - m22);
        set(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    } else if (m11 > m22) {
        const double s = 2 * std::sqrt(1 + m11 - m00 - m22);
        set((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s);
    } else {
        const double s = 2 * std::sqrt(1 + m22 - m00 - m11);
        set((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s);
    }
}

// Half-angle sines and cosines are combined with the signs set by the rotation order. Unspecified
// yields all zeros, and an order not listed leaves the quaternion unchanged.
void Quaternion::setWithEuler(const Euler& e) {
    const float c1 = static_cast<float>(std::cos(e.x / 2));
    const float s1 = static_cast<float>(std::sin(e.x / 2));
    const float c2 = static_cast<float>(std::cos(e.y / 2));
    const float s2 = static_cast<float>(std::sin(e.y / 2));
    const float c3 = static_cast<float>(std::cos(e.z / 2));
    const float s3 = static_cast<float>(std::sin(e.z / 2));
    // Products and sums stay in single precision, as they always have.
    const float a = s1 * c2 * c3, b = c1 * s2 * s3; // x terms
    const float c = c1 * s2 * c3, d = s1 * c2 * s3; // y terms
    const float f = c1 * c2 * s3, g = s1 * s2 * c3; // z terms
    const float h = c1 * c2 * c3, k = s1 * s2 * s3; // w terms
    float qx, qy, qz, qw;
    switch (e.order) {
    case Euler::XYZ:
        qx = a + b;
        qy = c - d;
        qz = f + g;
        qw = h - k;
        break;
    case Euler::YZX:
        qx = a + b;
        qy = c + d;
        qz = f - g;
        qw = h - k;
        break;
    case Euler::ZXY:
        qx = a - b;
        qy = c + d;
        qz = f + g;
        qw = h - k;
        break;
    case Euler::XZY:
        qx = a - b;
        qy = c - d;
        qz = f + g;
        qw = h + k;
        break;
    case Euler::YXZ:
        qx = a + b;
        qy = c - d;
        qz = f - g;
        qw = h + k;
        break;
    case Euler::ZYX:
        qx = a - b;
        qy = c + d;
        qz = f - g;
        qw = h + k;
        break;
    case Euler::Unspecified: qx = qy = qz = qw = 0; break;
    default: return;
    }
    set(qx, qy, qz, qw);
}

// Uses dot + 1 as w and from x to as the axis, then normalizes, which halves the angle for unit
// inputs. Example: from (1,0,0) to (0,1,0) gives (0,0,1,1), which normalizes to a 90 degree turn
// about z.
void Quaternion::setWithDirection(const Vec3& from, const Vec3& to) {
    double r = from.dot(to) + 1;
    Vec3 axis;
    if (r < 1e-12) {
        // Opposite directions: any axis perpendicular to `from` will do.
        r = 0;
        // Example: from (1,0,0) has |x| > |z|, so the axis is (0,1,0), giving (0,1,0,0), a half
        // turn about y.
        if (std::fabs(from.x) > std::fabs(from.z)) {
            axis.set(-from.y, from.x, 0);
        } else {
            axis.set(0, -from.z, from.y);
        }
    } else {
        axis = from.cross(to);
    }
    set(axis.x, axis.y, axis.z, r);
    normalize();
}

double Quaternion::length() const { return std::sqrt(lengthSq()); }

void Quaternion::normalize() {
    const double l = length();
    // A zero quaternion becomes the identity rather than dividing by zero.
    if (l == 0) {
        set(0, 0, 0, 1);
        return;
    }
    const double inv = 1 / l;
    set(x * inv, y * inv, z * inv, w * inv);
}

// Conjugating a unit quaternion inverts it, and the normalize keeps the result unit length.
void Quaternion::setInverse() {
    conjugate();
    normalize();
}

double Quaternion::getRotationAngle() const { return 2 * std::acos(w) * Vec2::kRadToDeg; }

Vec3 Quaternion::getRotationAxis() const {
    // 1 - w*w is the squared sine of the half angle. Near zero the rotation is negligible and +z
    // is returned as an axis.
    const double s2 = 1 - w * w;
    if (s2 < 1e-12) {
        return Vec3(0, 0, 1);
    }
    const double s = std::sqrt(s2);
    return Vec3(x / s, y / s, z / s);
}

void Quaternion::multiply(const Quaternion& q) { multiplyQuaternions(*this, q); }

void Quaternion::premultiply(const Quaternion& q) { multiplyQuaternions(q, *this); }

// Every component is computed before set, so a or b may be this object, as multiply and
// premultiply need.
void Quaternion::multiplyQuaternions(const Quaternion& a, const Quaternion& b) {
    const double nx = a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y;
    const double ny = a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z;
    const double nz = a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x;
    const double nw = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    set(nx, ny, nz, nw);
}

// Computes v + 2w(u x v) + 2u x (u x v), the rotation of v by a unit q, without building a matrix.
Vec3 Quaternion::quaternionMulVec3(const Quaternion& q, const Vec3& v) {
    const Vec3 u(q.x, q.y, q.z);
    const Vec3 t = u.cross(v);
    const Vec3 s = u.cross(t);
    return v + (t * q.w + s) * 2.0;
}

// Returns early at t of 0 or 1. Identical rotations (cosTheta 1) leave this unchanged. When the
// sine of the angle is below 0.001 it averages the two rotations instead of dividing by that sine.
void Quaternion::slerp(const Quaternion& target, double t) {
    if (t == 0) {
        return;
    }
    if (t == 1) {
        *this = target;
        return;
    }
    const Quaternion start = *this;
    double cosTheta = w * target.w + x * target.x + y * target.y + z * target.z;
    Quaternion b = target;
    if (cosTheta < 0) {
        // Take the shorter arc.
        b.set(-target.x, -target.y, -target.z, -target.w);
        cosTheta = -cosTheta;
    }
    if (cosTheta >= 1) {
        return;
    }
    const double sinTheta = std::sqrt(1 - cosTheta * cosTheta);
    if (std::fabs(sinTheta) < 0.001) {
        set(0.5 * (start.x + b.x), 0.5 * (start.y + b.y), 0.5 * (start.z + b.z), 0.5 * (start.w + b.w));
        return;
    }
    const double theta = std::atan2(sinTheta, cosTheta);
    const double ra = std::sin((1 - t) * theta) / sinTheta;
    const double rb = std::sin(t * theta) / sinTheta;
    set(start.x * ra + b.x * rb, start.y * ra + b.y * rb, start.z * ra + b.z * rb, start.w * ra + b.w * rb);
}

// Runs slerp on a copy of a, so the result is spherical, not linear.
Quaternion Quaternion::lerp(const Quaternion& a, const Quaternion& b, double t) {
    if (a == b) {
        return a;
    }
    Quaternion r = a;
    r.slerp(b, t);
    return r;
}

} // namespace Tavrolin::Fill
