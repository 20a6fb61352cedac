// Draws Stampwell's pictures (application icon, About picture, New button glyph and hand cursor)
// from geometry and writes them as XPM files, and for Windows as icon and cursor files.
//
// Usage: make_artwork <output directory>
//
// The output is a pure function of this source: no clock, no randomness, no locale, so the
// committed XPM files can be checked against a fresh run byte for byte. Every picture is pixel
// art: shapes are sampled at pixel centres so that edges stay crisp, outlines are one pixel wide,
// and shading is quantised to a handful of steps so the palettes stay small.

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Colours

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    auto operator<=>(const Rgb &) const = default;
};

// Working colour, channels in 0..255.
struct Colour {
    double r = 0;
    double g = 0;
    double b = 0;
};

// The colour key that stands for "see-through" in the About picture and the button glyph.
constexpr Rgb kFuchsia{255, 0, 255};

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

Rgb toRgb(Colour c)
{
    return {toByte(c.r), toByte(c.g), toByte(c.b)};
}

Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Piecewise linear colour ramp over t in 0..1; stops must be sorted by position.
struct Stop {
    double at;
    Colour colour;
};

Colour ramp(const std::vector<Stop> &stops, double t)
{
    if (t <= stops.front().at)
        return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const double span = stops[i].at - stops[i - 1].at;
            return mix(stops[i - 1].colour, stops[i].colour, (t - stops[i - 1].at) / span);
        }
    }
    return stops.back().colour;
}

// Snaps t (0..1) to one of `steps` + 1 levels: keeps gradients banded like hand-drawn shading
// and keeps the palettes small.
double quantise(double t, int steps)
{
    return std::round(std::clamp(t, 0.0, 1.0) * steps) / steps;
}

// ---------------------------------------------------------------------------------------------
// Pixel grids

// Which pixels a shape covers. A pixel (x, y) spans [x, x+1) x [y, y+1); its centre is
// (x + 0.5, y + 0.5), and a shape covers the pixel when it contains that centre.
class Mask {
public:
    Mask(int width, int height) : w(width), h(height), bits(std::size_t(width * height), false) {}

    template <typename Inside> static Mask of(int width, int height, Inside inside)
    {
        Mask m(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m.set(x, y, inside(x + 0.5, y + 0.5));
        return m;
    }

    int width() const { return w; }
    int height() const { return h; }

    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < w && y < h && bits[std::size_t(y * w + x)];
    }
    void set(int x, int y, bool on)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            bits[std::size_t(y * w + x)] = on;
    }

    Mask operator|(const Mask &o) const
    {
        return combine(o, [](bool a, bool b) { return a || b; });
    }
    Mask operator&(const Mask &o) const
    {
        return combine(o, [](bool a, bool b) { return a && b; });
    }
    Mask operator-(const Mask &o) const
    {
        return combine(o, [](bool a, bool b) { return a && !b; });
    }

    // The one-pixel rim of the shape: covered pixels with an uncovered 4-neighbour. Using the
    // 4-neighbourhood keeps diagonal runs of the rim one pixel thin.
    Mask rim() const
    {
        Mask r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r.set(x, y,
                      at(x, y) &&
                          (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1)));
        return r;
    }

    // The pixels just outside the shape that touch it side by side.
    Mask halo() const
    {
        Mask r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r.set(x, y,
                      !at(x, y) && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)));
        return r;
    }

    // A rim `width` pixels thick: the outline of a picture drawn at twice the size is twice as
    // thick, so it looks the same at twice the scale. The covered pixels at most `width` side
    // steps from an uncovered one: what peeling off rim() `width` times removes.
    Mask rim(int width) const
    {
        const std::vector<int> steps = stepsTo(false);
        Mask r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r.set(x, y, at(x, y) && steps[std::size_t(y * w + x)] <= width);
        return r;
    }

    // The uncovered pixels at most `width` side steps from the shape.
    Mask halo(int width) const
    {
        const std::vector<int> steps = stepsTo(true);
        Mask r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r.set(x, y, !at(x, y) && steps[std::size_t(y * w + x)] <= width);
        return r;
    }

    Mask shifted(int dx, int dy) const
    {
        Mask r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r.set(x, y, at(x - dx, y - dy));
        return r;
    }

private:
    // For every pixel, the fewest side steps (up, down, left, right) to a pixel whose coverage
    // is `covered`; beyond the edges every pixel counts as uncovered. Two sweeps, one from the
    // top left and one from the bottom right, give the exact city-block distance.
    std::vector<int> stepsTo(bool covered) const
    {
        const int far = w + h + 2;
        const int edge = covered ? far : 1; // steps from a pixel on the edge to beyond it
        std::vector<int> d(bits.size());
        const auto at2 = [&](int x, int y) -> int & { return d[std::size_t(y * w + x)]; };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int v = at(x, y) == covered ? 0 : far;
                v = std::min(
                    {v, x > 0 ? at2(x - 1, y) + 1 : edge, y > 0 ? at2(x, y - 1) + 1 : edge});
                at2(x, y) = v;
            }
        }
        for (int y = h - 1; y >= 0; --y) {
            for (int x = w - 1; x >= 0; --x) {
                at2(x, y) = std::min({at2(x, y), x + 1 < w ? at2(x + 1, y) + 1 : edge,
                                      y + 1 < h ? at2(x, y + 1) + 1 : edge});
            }
        }
        return d;
    }

    template <typename Op> Mask combine(const Mask &o, Op op) const
    {
        Mask r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r.set(x, y, op(at(x, y), o.at(x, y)));
        return r;
    }

    int w;
    int h;
    std::vector<bool> bits;
};

// A picture under construction; a pixel without a colour is transparent.
class Picture {
public:
    Picture(int width, int height) : w(width), h(height), pixels(std::size_t(width * height)) {}

    int width() const { return w; }
    int height() const { return h; }

    const std::optional<Rgb> &at(int x, int y) const { return pixels[std::size_t(y * w + x)]; }

    void set(int x, int y, Colour c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            pixels[std::size_t(y * w + x)] = toRgb(c);
    }

    // Fills the covered pixels with the colour the shader gives for each pixel centre.
    void paint(const Mask &m, const std::function<Colour(double, double)> &shader)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (m.at(x, y))
                    set(x, y, shader(x + 0.5, y + 0.5));
    }
    void paint(const Mask &m, Colour c)
    {
        paint(m, [c](double, double) { return c; });
    }

    // Pixels that still have no colour become `fill` (used for colour-keyed pictures).
    Picture flattened(Rgb fill) const
    {
        Picture p = *this;
        for (auto &px : p.pixels)
            if (!px)
                px = fill;
        return p;
    }

    std::set<Rgb> colours() const
    {
        std::set<Rgb> s;
        for (const auto &px : pixels)
            if (px)
                s.insert(*px);
        return s;
    }

    bool hasTransparency() const
    {
        return std::any_of(pixels.begin(), pixels.end(), [](const auto &px) { return !px; });
    }

private:
    int w;
    int h;
    std::vector<std::optional<Rgb>> pixels;
};

// ---------------------------------------------------------------------------------------------
// Shapes (all in pixel coordinates, y downwards)

auto disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

auto box(double x0, double y0, double x1, double y1)
{
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// All points within r of the segment (ax, ay)-(bx, by).
auto capsule(double ax, double ay, double bx, double by, double r)
{
    return [=](double x, double y) {
        const double vx = bx - ax;
        const double vy = by - ay;
        const double len2 = vx * vx + vy * vy;
        const double t =
            len2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0, 1.0) : 0;
        const double dx = x - (ax + t * vx);
        const double dy = y - (ay + t * vy);
        return dx * dx + dy * dy <= r * r;
    };
}

// Rectangle [x0, x1) x [y0, y1) with corners rounded to radius r.
auto roundedBox(double x0, double y0, double x1, double y1, double r)
{
    return [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1)
            return false;
        const double cx = std::clamp(x, x0 + r, x1 - r);
        const double cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

// A cog wheel around (cx, cy): a round body of radius `body` with `teeth` bars of half-width
// `halfWidth` reaching out to radius `reach`, the first one pointing right.
auto cog(double cx, double cy, double body, int teeth, double reach, double halfWidth)
{
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        if (dx * dx + dy * dy <= body * body)
            return true;
        for (int k = 0; k < teeth; ++k) {
            const double a = 2 * std::numbers::pi * k / teeth;
            const double along = dx * std::cos(a) + dy * std::sin(a);
            const double across = -dx * std::sin(a) + dy * std::cos(a);
            if (along >= 0 && along <= reach && std::abs(across) <= halfWidth)
                return true;
        }
        return false;
    };
}

// ---------------------------------------------------------------------------------------------
// Lighting: every picture is lit from the upper left, a little in front.

struct Vec3 {
    double x, y, z;
};

Vec3 normalised(Vec3 v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

const Vec3 kLight = normalised({-0.6, -0.7, 0.9});
const Vec3 kHalfway = normalised({kLight.x, kLight.y, kLight.z + 1});

struct SphereLight {
    double diffuse;  // 0..1
    double specular; // 0..1
};

// Light on a sphere of radius r around (cx, cy) at the point seen at (x, y).
SphereLight sphereLight(double cx, double cy, double r, double x, double y)
{
    const double u = (x - cx) / r;
    const double v = (y - cy) / r;
    const double z = std::sqrt(std::max(0.0, 1 - u * u - v * v));
    const Vec3 n{u, v, z};
    return {std::max(0.0, dot(n, kLight)), std::pow(std::max(0.0, dot(n, kHalfway)), 30)};
}

// ---------------------------------------------------------------------------------------------
// The application icon: a golden sphere marked with a cross, casting a shadow to the lower
// right, with a small yellow cog over its lower left.

const std::vector<Stop> kGold{{0.00, {92, 52, 0}},
                              {0.35, {170, 110, 8}},
                              {0.65, {226, 172, 32}},
                              {0.88, {250, 214, 80}},
                              {1.00, {255, 236, 140}}};
const std::vector<Stop> kRed{
    {0.00, {96, 0, 0}}, {0.45, {176, 16, 8}}, {0.80, {226, 40, 24}}, {1.00, {250, 92, 64}}};
const Colour kGloss{255, 252, 226};
const Colour kDarkBrown{72, 38, 4};
const Colour kLightYellow{255, 244, 160};

struct IconLayout {
    int size;
    double cx, cy, r;       // the sphere
    int shadowDx, shadowDy; // where its shadow falls
    double armHalf;         // half the width of the cross bars
    bool redCross;          // otherwise dark brown with light yellow edges
    double cogX, cogY;      // the cog's centre
    double cogBody;         // radius of its round body
    double cogReach;        // how far its teeth reach from the centre
    double toothHalf;       // half the width of a tooth
    double hubR;            // the dark hub in its middle
    double cogClip;         // teeth are cut off this far from the centre, left/right/up/down
    int line = 1;           // width of the outlines and of the cross's light edges
};

// The same icon drawn at `size` pixels: every length grows by the same factor, outlines and
// the shadow's offset to the nearest whole pixel, so that the picture stays crisp.
IconLayout scaled(IconLayout L, int size)
{
    const double f = double(size) / L.size;
    const auto whole = [f](int v) { return std::max(1, int(std::lround(v * f))); };
    L.size = size;
    for (double *v : {&L.cx, &L.cy, &L.r, &L.armHalf, &L.cogX, &L.cogY, &L.cogBody, &L.cogReach,
                      &L.toothHalf, &L.hubR, &L.cogClip})
        *v *= f;
    L.shadowDx = whole(L.shadowDx);
    L.shadowDy = whole(L.shadowDy);
    L.line = whole(L.line);
    return L;
}

Picture drawIcon(const IconLayout &L)
{
    const int n = L.size;
    Picture pic(n, n);

    const Mask sphere = Mask::of(n, n, disc(L.cx, L.cy, L.r));
    const Mask cogShape =
        Mask::of(n, n, cog(L.cogX, L.cogY, L.cogBody, 8, L.cogReach, L.toothHalf)) &
        Mask::of(
            n, n,
            box(L.cogX - L.cogClip, L.cogY - L.cogClip, L.cogX + L.cogClip, L.cogY + L.cogClip));

    // Shadow: the sphere's silhouette pushed down and right; where it is wide enough, darker
    // close to the sphere.
    const Mask shadow = sphere.shifted(L.shadowDx, L.shadowDy) - sphere;
    const Mask shadowNear =
        shadow & (sphere.shifted(L.shadowDx - L.line, L.shadowDy - L.line) | sphere.halo(L.line));
    pic.paint(shadow, Colour{112, 104, 96});
    pic.paint(shadowNear, Colour{60, 54, 48});

    // The sphere: quantised diffuse light on gold, with a glossy highlight at the upper left.
    const auto shade = [&](const std::vector<Stop> &body, double x, double y) {
        const SphereLight l = sphereLight(L.cx, L.cy, L.r, x, y);
        const Colour base = ramp(body, quantise(0.1 + 0.9 * l.diffuse, 12));
        return mix(base, kGloss, quantise(l.specular, 4) * 0.9);
    };
    pic.paint(sphere, [&](double x, double y) { return shade(kGold, x, y); });

    // The cross: one upright and one level bar through the centre, ending at the rim.
    const Mask bars = (Mask::of(n, n, box(L.cx - L.armHalf, 0, L.cx + L.armHalf, n)) |
                       Mask::of(n, n, box(0, L.cy - L.armHalf, n, L.cy + L.armHalf))) &
                      sphere;
    if (L.redCross) {
        pic.paint(bars, [&](double x, double y) { return shade(kRed, x, y); });
    } else {
        // Too small for shading: a dark brown bar with light yellow pixels along both sides.
        pic.paint(bars.halo(L.line) & sphere, kLightYellow);
        pic.paint(bars, kDarkBrown);
    }

    pic.paint(sphere.rim(L.line), kDarkBrown);

    // The cog, in front of everything, lit from the upper left and ringed in dark brown.
    pic.paint(cogShape.halo(L.line), kDarkBrown);
    pic.paint(cogShape, [&](double x, double y) {
        const double t = quantise(0.5 - ((x - L.cogX) + (y - L.cogY)) / (2.5 * L.cogReach), 4);
        return ramp({{0.0, {212, 148, 0}}, {0.5, {252, 210, 16}}, {1.0, {255, 246, 150}}}, t);
    });
    pic.paint(Mask::of(n, n, disc(L.cogX, L.cogY, L.hubR)), Colour{132, 80, 0});
    return pic;
}

IconLayout mainIcon32()
{
    return IconLayout{.size = 32,
                      .cx = 15.5,
                      .cy = 14.5,
                      .r = 12.7,
                      .shadowDx = 2,
                      .shadowDy = 2,
                      .armHalf = 1.5,
                      .redCross = true,
                      .cogX = 8.0,
                      .cogY = 24.0,
                      .cogBody = 3.8,
                      .cogReach = 5.4,
                      .toothHalf = 1.0,
                      .hubR = 1.2,
                      .cogClip = 6.0};
}

IconLayout mainIcon16()
{
    return IconLayout{.size = 16,
                      .cx = 7.5,
                      .cy = 7.5,
                      .r = 6.6,
                      .shadowDx = 1,
                      .shadowDy = 1,
                      .armHalf = 0.5,
                      .redCross = false,
                      .cogX = 4.0,
                      .cogY = 12.0,
                      .cogBody = 2.2,
                      .cogReach = 3.6,
                      .toothHalf = 0.6,
                      .hubR = 0.8,
                      .cogClip = 3.0};
}

// ---------------------------------------------------------------------------------------------
// The New button glyph: an olive "add" badge in front of a green tile holding a white face with
// a pencil on it. Returned without its background; the button gets it on the colour key.
// Designed on a 16-pixel grid; `scale` draws it that many times larger, every line as many
// pixels thick.

Picture newGlyph(int scale)
{
    const int k = scale;
    const int n = 16 * k;
    Picture pic(n, n);

    // The tile, lower right: bevelled light at the top and left, dark at the right and bottom.
    const double t0 = 4 * k;
    const double t1 = 16 * k;
    const Mask tile = Mask::of(n, n, box(t0, t0, t1, t1));
    pic.paint(tile, Colour{40, 200, 40});
    pic.paint(Mask::of(n, n, box(t0, t0, t1, t0 + k)) | Mask::of(n, n, box(t0, t0, t0 + k, t1)),
              Colour{150, 240, 140});
    pic.paint(Mask::of(n, n, box(t1 - k, t0, t1, t1)) | Mask::of(n, n, box(t0, t1 - k, t1, t1)),
              Colour{0, 100, 16});

    // The face on the tile.
    const double fc = 10.0 * k;
    const Mask face = Mask::of(n, n, disc(fc, fc, 4.3 * k));
    pic.paint(face, [&](double x, double y) {
        return ((x - fc) + (y - fc)) > 2.5 * k ? Colour{224, 236, 224} : Colour{250, 252, 246};
    });
    pic.paint(face.rim(k), Colour{0, 110, 24});

    // The pencil, lying at 45 degrees from near the face's centre towards the upper right.
    // Along the pencil `s` counts diagonal half-steps from the point at (9, 11); across it `d`
    // counts diagonals from its lit upper-left edge line, both on the 16-pixel grid. Pixels on
    // one diagonal are 8-connected, so each diagonal makes a clean line `scale` pixels thick.
    Mask pencil(n, n);
    Mask lit(n, n);
    Mask shaded(n, n);
    Mask wood(n, n);
    Mask end(n, n);
    Mask point(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double gx = (x + 0.5) / k;
            const double gy = (y + 0.5) / k;
            const int d = int(std::floor(gx + gy - 21));
            const int s = int(std::floor(gx - gy + 2));
            if (s < 0 || d < -1 || d > 2)
                continue;
            // Sharpened: the outline closes in towards the point.
            if ((s < 2 && d != 0) || (s < 3 && d > 1) || (s == 0 && d != 0))
                continue;
            pencil.set(x, y, true);
            lit.set(x, y, d == 0);
            shaded.set(x, y, d == 1);
            wood.set(x, y, s <= 3);
            end.set(x, y, s >= 10);
            point.set(x, y, s <= 1);
        }
    }
    const Mask body = lit | shaded;
    pic.paint(pencil, Colour{56, 36, 16});
    pic.paint(lit & body, Colour{236, 196, 128});
    pic.paint(shaded & body, Colour{196, 144, 72});
    pic.paint(body & wood, Colour{250, 228, 188});
    pic.paint(body & end & lit, Colour{196, 96, 224});
    pic.paint(body & end & shaded, Colour{128, 40, 160});
    pic.paint(point & body, Colour{40, 40, 40});

    // The badge, upper left and in front.
    const double bx = 5 * k;
    const double by = 5 * k;
    const Mask badge = Mask::of(n, n, disc(bx, by, 4.6 * k));
    pic.paint(badge, [&](double x, double y) {
        const double t = quantise(0.5 - ((x - bx) + (y - by)) / (12.0 * k), 3);
        return ramp({{0.0, {60, 64, 8}}, {1.0, {116, 120, 28}}}, t);
    });
    // Golden highlight along the inside of the rim at the upper left.
    const Mask inner = badge - badge.rim(k);
    const Mask glow = (inner.rim(k)) & Mask::of(n, n, [&](double x, double y) {
                          return (x - bx) + (y - by) < -2.5 * k;
                      });
    pic.paint(glow, Colour{236, 196, 48});
    pic.paint(badge.rim(k), [&](double x, double y) {
        return (x - bx) + (y - by) < 0 ? Colour{184, 184, 184} : Colour{120, 120, 120};
    });
    // The plus sign, two grid pixels thick so it sits on the badge's centre.
    pic.paint(Mask::of(n, n, box(bx - k, by - 3 * k, bx + k, by + 3 * k)) |
                  Mask::of(n, n, box(bx - 3 * k, by - k, bx + 3 * k, by + k)),
              Colour{255, 246, 212});

    return pic;
}

// ---------------------------------------------------------------------------------------------
// The hand cursor: a white hand pointing up with its index finger, whose tip is the hotspot.

constexpr int kHotX = 13;
constexpr int kHotY = 8;

Picture cursor32()
{
    const int n = 32;
    Picture pic(n, n);

    // The index finger is centred on the hotspot column and its rounded top row is the hotspot
    // row. The other three fingers are curled: seen from the back of the hand they are round
    // knuckles in a row to its right, each a little lower. The thumb lies along the left.
    const double fx = kHotX + 0.5;
    const Mask index = Mask::of(n, n, capsule(fx, kHotY + 2.5, fx, 24, 2.45));
    const Mask middle = Mask::of(n, n, capsule(17.5, 15.5, 17.5, 24, 2.45));
    const Mask ring = Mask::of(n, n, capsule(21.5, 16.5, 21.5, 24, 2.45));
    const Mask little = Mask::of(n, n, capsule(25.0, 18.0, 25.0, 24, 1.95));
    const Mask palm = Mask::of(n, n, roundedBox(11, 20, 27, 31, 3));
    const Mask thumb = Mask::of(n, n, capsule(7.5, 19.0, 12, 24.5, 2.45));
    const Mask hand = index | middle | ring | little | palm | thumb;
    // Above this row the fingers are apart and need lines between them.
    const Mask knuckles = Mask::of(n, n, box(0, 0, n, 21));

    const Colour outline{0, 0, 0};
    const Colour crease{88, 88, 88};
    const Colour highlight{255, 255, 192};
    // Light from the upper left: white on the lit side, greys away from it.
    const auto grey = [](double lit) {
        return ramp({{0.0, {140, 140, 140}},
                     {0.5, {192, 192, 192}},
                     {0.8, {228, 228, 228}},
                     {1.0, {255, 255, 255}}},
                    quantise(lit, 5));
    };
    // A finger is a cylinder standing upright at x = ax: lit on its left, grey on its right.
    const auto finger = [&](double ax, double r) {
        return [=, &grey](double x, double) { return grey(1.1 - 0.75 * (x - ax + 0.5) / r); };
    };

    // The back of the hand: white, falling off to grey at its right side and at the wrist.
    pic.paint(palm, [&](double x, double y) {
        return grey(1.0 - 0.16 * std::max(0.0, x - 22) - 0.12 * std::max(0.0, y - 26));
    });

    for (const auto &[part, ax, r] :
         {std::tuple{little, 25.0, 2.0}, {ring, 21.5, 2.5}, {middle, 17.5, 2.5}}) {
        pic.paint(part & knuckles, finger(ax, r));
        pic.paint(part.rim() & knuckles, crease);
    }

    pic.paint(thumb,
              [&](double x, double y) { return grey(1.0 - 0.12 * (y - 18.5 - (x - 7.0) * 0.5)); });
    pic.paint(Mask::of(n, n, capsule(6.5, 18.0, 9, 20.5, 0.8)) & thumb, highlight);

    pic.paint(index & knuckles, finger(fx, 2.5));
    pic.paint(Mask::of(n, n, box(fx - 1.5, kHotY + 2, fx - 0.5, 17)), highlight);
    pic.paint(index.rim() & knuckles, outline);

    pic.paint(hand.rim(), outline);
    return pic;
}

// ---------------------------------------------------------------------------------------------
// XPM output

// Pixel characters: printable ASCII without the quote, backslash and question mark (the last so
// that no "??" trigraph can appear), and without space, which stands for transparent.
constexpr std::string_view kKeyChars =
    ".+@#$%&*=-;>,')!~{]^/(_:<[}|1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`";

std::string hex(Rgb c)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (std::uint8_t v : {c.r, c.g, c.b}) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

struct Hotspot {
    int x;
    int y;
};

std::string toXpm(const Picture &pic, std::string_view name, std::optional<Hotspot> hot = {})
{
    const std::set<Rgb> colours = pic.colours(); // sorted, so the palette order is fixed
    const bool transparent = pic.hasTransparency();
    const std::size_t entries = colours.size() + (transparent ? 1 : 0);
    const int cpp = entries <= kKeyChars.size() ? 1 : 2;

    std::map<Rgb, std::string> key;
    std::size_t i = 0;
    for (const Rgb &c : colours) {
        std::string k;
        if (cpp == 1) {
            k = kKeyChars[i];
        } else {
            // Two characters; the first never space, so "  " stays free for transparent.
            k = {kKeyChars[i / kKeyChars.size()], kKeyChars[i % kKeyChars.size()]};
        }
        key[c] = k;
        ++i;
    }
    const std::string none(std::size_t(cpp), ' ');

    std::ostringstream out;
    out << "/* XPM */\nstatic const char *const " << name << "[] = {\n";
    out << "\"" << pic.width() << ' ' << pic.height() << ' ' << entries << ' ' << cpp;
    if (hot)
        out << ' ' << hot->x << ' ' << hot->y;
    out << "\",\n";
    if (transparent)
        out << "\"" << none << " c None\",\n";
    for (const Rgb &c : colours)
        out << "\"" << key[c] << " c " << hex(c) << "\",\n";
    for (int y = 0; y < pic.height(); ++y) {
        out << "\"";
        for (int x = 0; x < pic.width(); ++x) {
            const auto &px = pic.at(x, y);
            out << (px ? key[*px] : none);
        }
        out << "\"" << (y + 1 < pic.height() ? "," : "") << "\n";
    }
    out << "};\n";
    return out.str();
}

void require(bool ok, const std::string &what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// ---------------------------------------------------------------------------------------------
// PNG output, for the icon theme: Qt's own writer, which adds no time stamp or other varying
// data, so a fresh run gives the same bytes.

QImage toImage(const Picture &pic)
{
    QImage image(pic.width(), pic.height(), QImage::Format_ARGB32);
    for (int y = 0; y < pic.height(); ++y) {
        for (int x = 0; x < pic.width(); ++x) {
            const auto &px = pic.at(x, y);
            image.setPixel(x, y, px ? qRgb(px->r, px->g, px->b) : qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

std::string toPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    require(image.save(&buffer, "PNG"), "cannot encode a PNG picture");
    return bytes.toStdString();
}

// Little-endian numbers, as every Windows file format here wants them.
void put(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// One picture of a Windows icon or cursor file: its directory entry's fields and its bytes.
struct IconEntry {
    int width;
    int height;
    std::uint32_t colourCount;  // 0 for 256 colours or more
    std::uint32_t planesOrHotX; // icons: colour planes; cursors: the hotspot's x
    std::uint32_t bitsOrHotY;   // icons: bits per pixel; cursors: the hotspot's y
    std::string data;
};

// Windows' icon (type 1) or cursor (type 2) file: the pictures (256 pixels wide at most) in
// one container, each entry pointing at its bytes.
std::string toIconFile(int type, const std::vector<IconEntry> &entries)
{
    std::string file;
    put(file, 0, 2); // reserved
    put(file, std::uint32_t(type), 2);
    put(file, std::uint32_t(entries.size()), 2);
    std::uint32_t offset = 6 + 16 * std::uint32_t(entries.size());
    for (const IconEntry &e : entries) {
        require(e.width >= 1 && e.width <= 256 && e.height >= 1 && e.height <= 256,
                "an icon picture is 1 to 256 pixels wide and high");
        put(file, e.width == 256 ? 0 : std::uint32_t(e.width), 1); // 0 meaning 256
        put(file, e.height == 256 ? 0 : std::uint32_t(e.height), 1);
        put(file, e.colourCount, 1);
        put(file, 0, 1); // reserved
        put(file, e.planesOrHotX, 2);
        put(file, e.bitsOrHotY, 2);
        put(file, std::uint32_t(e.data.size()), 4);
        put(file, offset, 4);
        offset += std::uint32_t(e.data.size());
    }
    for (const IconEntry &e : entries)
        file += e.data;
    return file;
}

// The given PNG pictures (square) as icon entries of 32 bits per pixel, as Windows since Vista
// reads them.
std::vector<IconEntry> pngEntries(const std::vector<std::pair<int, std::string>> &pngs)
{
    std::vector<IconEntry> entries;
    for (const auto &[size, png] : pngs)
        entries.push_back({size, size, 0, 1, 32, png});
    return entries;
}

// A picture as every version of Windows reads an icon or cursor: a device-independent bitmap
// of 256 colours (8 bits per pixel and a full palette), rows bottom-up, followed by its mask of
// one bit per pixel (1: see-through), which is why the header gives twice the height.
// See-through pixels are palette entry 0, black, which leaves the screen under the mask as it
// was.
std::string toMaskedBitmap(const Picture &pic)
{
    constexpr Rgb black{};
    std::vector<Rgb> palette{black};
    for (const Rgb &c : pic.colours())
        if (c != black)
            palette.push_back(c);
    require(palette.size() <= 256, "a picture of 256 colours has more");
    std::map<Rgb, std::uint32_t> index;
    for (std::uint32_t i = 0; i < palette.size(); ++i)
        index.emplace(palette[i], i);
    palette.resize(256, black);

    const int w = pic.width();
    const int h = pic.height();
    const int colourStride = (w + 3) / 4 * 4; // rows padded to 32 bits
    const int maskStride = (w + 31) / 32 * 4;
    std::string dib;
    put(dib, 40, 4); // size of this header
    put(dib, std::uint32_t(w), 4);
    put(dib, std::uint32_t(2 * h), 4); // the colours, then the mask
    put(dib, 1, 2);                    // planes
    put(dib, 8, 2);                    // bits per pixel
    put(dib, 0, 4);                    // not compressed
    put(dib, std::uint32_t((colourStride + maskStride) * h), 4);
    put(dib, 0, 4); // no preferred resolution
    put(dib, 0, 4);
    put(dib, 0, 4); // palette entries: all 256
    put(dib, 0, 4); // all of them matter
    for (const Rgb &c : palette) {
        dib += char(c.b);
        dib += char(c.g);
        dib += char(c.r);
        dib += char(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(std::size_t(colourStride), '\0');
        for (int x = 0; x < w; ++x)
            if (const auto &px = pic.at(x, y))
                row[std::size_t(x)] = char(index.at(*px));
        dib += row;
    }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(std::size_t(maskStride), '\0');
        for (int x = 0; x < w; ++x)
            if (!pic.at(x, y))
                row[std::size_t(x / 8)] = char(row[std::size_t(x / 8)] | (0x80 >> (x % 8)));
        dib += row;
    }
    return dib;
}

// A large icon with smooth edges: the picture drawn at `factor` times its size, each block of
// factor x factor pixels averaged into one (Qt's area-averaging reduction).
QImage smoothed(const Picture &large, int factor)
{
    return toImage(large)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(large.width() / factor, large.height() / factor, Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------------------------
// The application icon as SVG, for any size: the same layout as the pixel pictures, with the
// quantised shading replaced by smooth gradients lit from the same direction.

// Numbers as SVG wants them whatever the user's locale: a point, at most three decimals.
std::string num(double v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(3) << v;
    std::string s = out.str();
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string svgColour(Colour c)
{
    return hex(toRgb(c));
}

// A radial gradient with the ramp's brightest stop where the light falls straight onto the
// sphere and its darkest at the far side.
std::string svgSphereGradient(const std::string &id, const IconLayout &L,
                              const std::vector<Stop> &stops)
{
    const double hx = L.cx + L.r * kLight.x * 0.8;
    const double hy = L.cy + L.r * kLight.y * 0.8;
    std::ostringstream out;
    out << "  <radialGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" cx=\"" << num(hx)
        << "\" cy=\"" << num(hy) << "\" r=\"" << num(L.r * 1.9) << "\">\n";
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        out << "   <stop offset=\"" << num(1 - it->at) << "\" stop-color=\""
            << svgColour(it->colour) << "\"/>\n";
    out << "  </radialGradient>\n";
    return out.str();
}

// The cog: its round body and its teeth as rectangles turned about its centre.
std::string svgCog(const IconLayout &L, const std::string &attributes)
{
    std::ostringstream out;
    out << "  <g " << attributes << ">\n";
    out << "   <circle cx=\"" << num(L.cogX) << "\" cy=\"" << num(L.cogY) << "\" r=\""
        << num(L.cogBody) << "\"/>\n";
    for (int k = 0; k < 8; ++k)
        out << "   <rect x=\"" << num(L.cogX) << "\" y=\"" << num(L.cogY - L.toothHalf)
            << "\" width=\"" << num(L.cogReach) << "\" height=\"" << num(2 * L.toothHalf)
            << "\" transform=\"rotate(" << 45 * k << ' ' << num(L.cogX) << ' ' << num(L.cogY)
            << ")\"/>\n";
    out << "  </g>\n";
    return out.str();
}

std::string iconSvg(const IconLayout &L)
{
    const std::string n = std::to_string(L.size);
    const Colour cogLight{255, 246, 150};
    const Colour cogMid{252, 210, 16};
    const Colour cogDark{212, 148, 0};
    const auto clipBox = [&](const std::string &id, double half) {
        return "  <clipPath id=\"" + id + "\"><rect x=\"" + num(L.cogX - half) + "\" y=\"" +
               num(L.cogY - half) + "\" width=\"" + num(2 * half) + "\" height=\"" + num(2 * half) +
               "\"/></clipPath>\n";
    };
    const std::string sphere =
        "cx=\"" + num(L.cx) + "\" cy=\"" + num(L.cy) + "\" r=\"" + num(L.r) + "\"";

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << n << "\" height=\"" << n
        << "\" viewBox=\"0 0 " << n << ' ' << n << "\">\n"
        << " <defs>\n"
        << svgSphereGradient("gold", L, kGold) << svgSphereGradient("red", L, kRed)
        << "  <radialGradient id=\"gloss\" gradientUnits=\"userSpaceOnUse\" cx=\""
        << num(L.cx + L.r * kHalfway.x) << "\" cy=\"" << num(L.cy + L.r * kHalfway.y) << "\" r=\""
        << num(L.r * 0.35) << "\">\n"
        << "   <stop offset=\"0\" stop-color=\"" << svgColour(kGloss) << "\"/>\n"
        << "   <stop offset=\"1\" stop-color=\"" << svgColour(kGloss) << "\" stop-opacity=\"0\"/>\n"
        << "  </radialGradient>\n"
        << "  <linearGradient id=\"cog\" gradientUnits=\"userSpaceOnUse\" x1=\""
        << num(L.cogX - L.cogReach) << "\" y1=\"" << num(L.cogY - L.cogReach) << "\" x2=\""
        << num(L.cogX + L.cogReach) << "\" y2=\"" << num(L.cogY + L.cogReach) << "\">\n"
        << "   <stop offset=\"0\" stop-color=\"" << svgColour(cogLight) << "\"/>\n"
        << "   <stop offset=\"0.5\" stop-color=\"" << svgColour(cogMid) << "\"/>\n"
        << "   <stop offset=\"1\" stop-color=\"" << svgColour(cogDark) << "\"/>\n"
        << "  </linearGradient>\n"
        << "  <clipPath id=\"sphere\"><circle " << sphere << "/></clipPath>\n"
        << clipBox("cogOutline", L.cogClip + L.line) << clipBox("cogBody", L.cogClip)
        << " </defs>\n";

    // Shadow, darker next to the sphere; then the sphere, its cross and its gloss; its rim.
    out << " <circle cx=\"" << num(L.cx + L.shadowDx) << "\" cy=\"" << num(L.cy + L.shadowDy)
        << "\" r=\"" << num(L.r) << "\" fill=\"#706860\"/>\n"
        << " <circle cx=\"" << num(L.cx + L.shadowDx / 2.0) << "\" cy=\""
        << num(L.cy + L.shadowDy / 2.0) << "\" r=\"" << num(L.r + L.line)
        << "\" fill=\"#3C3630\"/>\n"
        << " <circle " << sphere << " fill=\"url(#gold)\"/>\n"
        << " <g clip-path=\"url(#sphere)\" fill=\"url(#red)\">\n"
        << "  <rect x=\"" << num(L.cx - L.armHalf) << "\" y=\"0\" width=\"" << num(2 * L.armHalf)
        << "\" height=\"" << n << "\"/>\n"
        << "  <rect x=\"0\" y=\"" << num(L.cy - L.armHalf) << "\" width=\"" << n << "\" height=\""
        << num(2 * L.armHalf) << "\"/>\n"
        << " </g>\n"
        << " <circle " << sphere << " fill=\"url(#gloss)\"/>\n"
        << " <circle cx=\"" << num(L.cx) << "\" cy=\"" << num(L.cy) << "\" r=\""
        << num(L.r - L.line / 2.0) << "\" fill=\"none\" stroke=\"" << svgColour(kDarkBrown)
        << "\" stroke-width=\"" << L.line << "\"/>\n";

    // The cog in front: a dark outline (the stroke's outer half), then the body over it.
    out << " <g clip-path=\"url(#cogOutline)\">\n"
        << svgCog(L, "fill=\"" + svgColour(kDarkBrown) + "\" stroke=\"" + svgColour(kDarkBrown) +
                         "\" stroke-width=\"" + std::to_string(2 * L.line) +
                         "\" stroke-linejoin=\"round\"")
        << " </g>\n"
        << " <g clip-path=\"url(#cogBody)\">\n"
        << svgCog(L, "fill=\"url(#cog)\"") << " </g>\n"
        << " <circle cx=\"" << num(L.cogX) << "\" cy=\"" << num(L.cogY) << "\" r=\"" << num(L.hubR)
        << "\" fill=\"#845000\"/>\n"
        << "</svg>\n";
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// Checks on the finished pictures: what the program relies on when it loads them.

void checkIcon(const Picture &pic, const std::string &file)
{
    const auto colours = pic.colours();
    require(colours.size() <= 256, file + ": more than 256 colours");
    require(!colours.contains(kFuchsia), file + ": uses the fuchsia colour key");
    require(!pic.at(0, pic.height() - 1), file + ": bottom-left pixel is not transparent");
}

void checkKeyed(const Picture &pic, const std::string &file)
{
    require(!pic.hasTransparency(), file + ": has transparent pixels");
    require(pic.at(0, pic.height() - 1) == kFuchsia, file + ": bottom-left pixel is not fuchsia");
}

void checkCursor(const Picture &pic, const std::string &file)
{
    require(pic.colours().size() <= 256, file + ": more than 256 colours");
    require(pic.at(kHotX, kHotY).has_value(), file + ": hotspot is not on the hand");
    require(!pic.at(kHotX, kHotY - 1), file + ": hotspot is not the fingertip");
}

void write(const std::filesystem::path &dir, const std::string &file, const std::string &text)
{
    std::ofstream f(dir / file, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    require(f.good(), "cannot write " + (dir / file).string());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_artwork <output directory>\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);

        const Picture icon16 = drawIcon(mainIcon16());
        const Picture icon32 = drawIcon(mainIcon32());
        // The About window has no alpha: the icon's see-through pixels become the colour key.
        const Picture about32 = icon32.flattened(kFuchsia);
        const Picture glyphArt = newGlyph(1);
        const Picture glyph = glyphArt.flattened(kFuchsia);
        const Picture cursor = cursor32();

        // For a screen at twice the density: each of the window's pictures drawn at twice the
        // size, named NAME@2x after the picture it stands in for.
        const Picture icon16At2x = drawIcon(scaled(mainIcon16(), 32));
        const Picture icon32At2x = drawIcon(scaled(mainIcon32(), 64));
        const Picture about32At2x = icon32At2x.flattened(kFuchsia);
        const Picture glyphArtAt2x = newGlyph(2);
        const Picture glyphAt2x = glyphArtAt2x.flattened(kFuchsia);

        checkIcon(icon16, "MAINICON-16.xpm");
        checkIcon(icon32, "MAINICON-32.xpm");
        checkIcon(icon16At2x, "MAINICON-16@2x.xpm");
        checkIcon(icon32At2x, "MAINICON-32@2x.xpm");
        checkKeyed(about32, "ABOUT-32.xpm");
        checkKeyed(about32At2x, "ABOUT-32@2x.xpm");
        // Only the background may carry the key colour.
        require(!glyphArt.colours().contains(kFuchsia), "NEWGLYPH-16.xpm: uses the fuchsia key");
        require(!glyphArtAt2x.colours().contains(kFuchsia),
                "NEWGLYPH-16@2x.xpm: uses the fuchsia key");
        checkKeyed(glyph, "NEWGLYPH-16.xpm");
        checkKeyed(glyphAt2x, "NEWGLYPH-16@2x.xpm");
        checkCursor(cursor, "CURSOR_1.xpm");

        write(dir, "MAINICON-16.xpm", toXpm(icon16, "MAINICON_16"));
        write(dir, "MAINICON-32.xpm", toXpm(icon32, "MAINICON_32"));
        write(dir, "ABOUT-32.xpm", toXpm(about32, "ABOUT_32"));
        write(dir, "NEWGLYPH-16.xpm", toXpm(glyph, "NEWGLYPH_16"));
        write(dir, "CURSOR_1.xpm", toXpm(cursor, "CURSOR_1", Hotspot{kHotX, kHotY}));
        write(dir, "MAINICON-16@2x.xpm", toXpm(icon16At2x, "MAINICON_16_2X"));
        write(dir, "MAINICON-32@2x.xpm", toXpm(icon32At2x, "MAINICON_32_2X"));
        write(dir, "ABOUT-32@2x.xpm", toXpm(about32At2x, "ABOUT_32_2X"));
        write(dir, "NEWGLYPH-16@2x.xpm", toXpm(glyphAt2x, "NEWGLYPH_16_2X"));

        // The desktop's icon theme: the window's own 16 and 32 pixel icons; the larger sizes
        // drawn from the 32 pixel design with smooth edges, as a software centre shows them
        // next to other applications' icons; and the same design as SVG for any other size.
        std::vector<std::pair<int, std::string>> pngs{{16, toPng(toImage(icon16))},
                                                      {32, toPng(toImage(icon32))}};
        for (const int size : {48, 64, 128, 256}) {
            constexpr int finer = 4;
            const Picture icon = drawIcon(scaled(mainIcon32(), size * finer));
            checkIcon(icon, "MAINICON-" + std::to_string(size) + ".png");
            pngs.emplace_back(size, toPng(smoothed(icon, finer)));
        }
        for (const auto &[size, png] : pngs)
            write(dir, "MAINICON-" + std::to_string(size) + ".png", png);
        write(dir, "MAINICON.svg", iconSvg(mainIcon32()));
        // stampwell.exe's icon: the same pictures in the sizes Windows shows (Explorer's lists
        // and tiles, the taskbar), in one file.
        std::vector<std::pair<int, std::string>> icoPngs;
        for (const auto &entry : pngs)
            if (entry.first == 16 || entry.first == 32 || entry.first == 48 || entry.first == 256)
                icoPngs.push_back(entry);
        write(dir, "stampwell.ico", toIconFile(1, pngEntries(icoPngs)));

        // The window's icon group and cursor on Windows: the 16 and 32 pixel pictures of the
        // XPM files in 256 colours, each with its mask; the cursor with its hotspot.
        write(dir, "MAINICON.ico",
              toIconFile(1, {{16, 16, 0, 1, 8, toMaskedBitmap(icon16)},
                             {32, 32, 0, 1, 8, toMaskedBitmap(icon32)}}));
        write(dir, "CURSOR_1.cur",
              toIconFile(2, {{32, 32, 0, kHotX, kHotY, toMaskedBitmap(cursor)}}));
    } catch (const std::exception &e) {
        std::cerr << "make_artwork: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
