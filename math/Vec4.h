/*
 * Header-only four-component double vector whose arithmetic mirrors Vec3. Each operator has a
 * scalar and a component-wise form, in-place versions sit behind the compound assignments, and the
 * binary operators return values. Comparison, lengths, normalisation and the interpolation are
 * defined in Vec4.cpp.
 */
#pragma once

#include "math/Vec3.h"

namespace Tavrolin::Fill {

// Four-component vector of doubles: homogeneous points and the storage of Rect.
// Equality is Euclidean (squared distance below 1e-24), unlike Vec2 and Vec3.
class Vec4 {
public:
    double x;
    double y;
    double z;
    double w;

    Vec4() : x(0), y(0), z(0), w(0) {}
    Vec4(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    // Takes x, y and z from the Vec3; getVec3 drops w again.
    Vec4(const Vec3& v, double w) : x(v.x), y(v.y), z(v.z), w(w) {}
    Vec4(const Vec4& o) : x(o.x), y(o.y), z(o.z), w(o.w) {}
    Vec4& operator=(const Vec4& o) {
        x = o.x;
        y = o.y;
        z = o.z;
        w = o.w;
        return *this;
    }

    void set(double nx, double ny, double nz, double nw) {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void setZero() { x = y = z = w = 0; }
    Vec3 getVec3() const { return Vec3(x, y, z); }

    // Squared distance below 1e-24, that is, Euclidean distance below 1e-12.
    bool operator==(const Vec4& o) const { return equal(o, 1e-12); }
    bool operator!=(const Vec4& o) const { return !(*this == o); }
    // Squared distance strictly below tolerance squared.
    bool equal(const Vec4& o, double tolerance) const;
    // Exact test; normalize and setLength use it to pick their fallback.
    bool isZero() const { return x == 0 && y == 0 && z == 0 && w == 0; }

    void add(const Vec4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
    }
    void add(double s) {
        x += s;
        y += s;
        z += s;
        w += s;
    }
    void sub(const Vec4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
    }
    void sub(double s) {
        x -= s;
        y -= s;
        z -= s;
        w -= s;
    }
    void mult(const Vec4& o) {
        x *= o.x;
        y *= o.y;
        z *= o.z;
        w *= o.w;
    }
    void mult(double s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }
    void divide(const Vec4& o) {
        x /= o.x;
        y /= o.y;
        z /= o.z;
        w /= o.w;
    }
    void divide(double s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
    }
    Vec4& operator+=(const Vec4& o) {
        add(o);
        return *this;
    }
    Vec4& operator+=(double s) {
        add(s);
        return *this;
    }
    Vec4& operator-=(const Vec4& o) {
        sub(o);
        return *this;
    }
    Vec4& operator-=(double s) {
        sub(s);
        return *this;
    }
    Vec4& operator*=(const Vec4& o) {
        mult(o);
        return *this;
    }
    Vec4& operator*=(double s) {
        mult(s);
        return *this;
    }
    Vec4& operator/=(const Vec4& o) {
        divide(o);
        return *this;
    }
    Vec4& operator/=(double s) {
        divide(s);
        return *this;
    }
    Vec4 operator+(const Vec4& o) const { return Vec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vec4 operator+(double s) const { return Vec4(x + s, y + s, z + s, w + s); }
    Vec4 operator-(const Vec4& o) const { return Vec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vec4 operator-(double s) const { return Vec4(x - s, y - s, z - s, w - s); }
    // Component-wise product; dot gives the scalar product.
    Vec4 operator*(const Vec4& o) const { return Vec4(x * o.x, y * o.y, z * o.z, w * o.w); }
    Vec4 operator*(double s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4 operator/(const Vec4& o) const { return Vec4(x / o.x, y / o.y, z / o.z, w / o.w); }
    Vec4 operator/(double s) const { return Vec4(x / s, y / s, z / s, w / s); }
    Vec4 negate() const { return Vec4(-x, -y, -z, -w); }
    // Reciprocal of every component; a zero one gives infinity.
    Vec4 invert() const { return Vec4(1 / x, 1 / y, 1 / z, 1 / w); }

    double dot(const Vec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    double length() const;
    double lengthSquare() const { return x * x + y * y + z * z + w * w; }
    // Sum of absolute components: (1, -2, 0, 3) gives 6.
    double lengthManhattan() const;
    // Builds the difference vector and takes its Euclidean length.
    double distance(const Vec4& o) const { return (*this - o).length(); }
    // The zero vector becomes (1, 0, 0, 0).
    void normalize();
    // Rescales keeping the direction. The zero vector becomes (length, 0, 0, 0), and a negative
    // length reverses the vector.
    void setLength(double length);
    // Normalised spherical interpolation along the shorter arc, with single-precision
    // weights; t exactly 0 or 1 returns a or b unchanged.
    static Vec4 lerp(Vec4 a, Vec4 b, double t);
};

} // namespace Tavrolin::Fill
