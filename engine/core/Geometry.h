#pragma once
// Points, sizes, rectangles and 2D affine transforms in world points (origin bottom-left, y up).
#include <cmath>
#include <optional>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Size {
    float w = 0, h = 0;
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr float minX() const { return x; }
    constexpr float maxX() const { return x + w; }
    constexpr float minY() const { return y; }
    constexpr float maxY() const { return y + h; }
    constexpr Vec2 center() const { return {x + w / 2, y + h / 2}; }
    // Edges count as inside, so a point on a box's border hits it.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr bool intersects(const Rect& o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    constexpr bool operator==(const Rect&) const = default;
};

// A point that no rectangle contains: the result of converting into a space that cannot be inverted.
inline constexpr Vec2 kNowhere{-1.0e30f, -1.0e30f};

// Column-major 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine identity() { return {}; }
    static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // (*this) * o: apply o first, then this.
    constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,
                a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }

    // Empty when the transform squashes the plane (a scale of 0 somewhere).
    std::optional<Affine> inverted() const {
        const double det = double(a) * d - double(b) * c;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
        const double id = 1.0 / det;
        Affine r{float(d * id), float(-b * id), float(-c * id), float(a * id), 0, 0};
        r.tx = float(-(double(r.a) * tx + double(r.c) * ty));
        r.ty = float(-(double(r.b) * tx + double(r.d) * ty));
        return r;
    }

    // Axis-aligned box of a rectangle after this transform.
    Rect applyRect(const Rect& r) const;
};

inline Rect Affine::applyRect(const Rect& r) const {
    const Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                       apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
        x0 = std::fmin(x0, q.x); x1 = std::fmax(x1, q.x);
        y0 = std::fmin(y0, q.y); y1 = std::fmax(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

struct Color3 {
    unsigned char r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
};

}  // namespace engine
