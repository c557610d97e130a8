/*
 * Draws borders, light leaks and dust or scratch marks from the options of a table row, and saves
 * each as images, a thumbnail and a setting file. The row's recipe name selects a drawing
 * function, which paints float planes on a canvas that starts black and fully open; the planes are
 * then rounded to 8-bit images. Frame recipes shape the alpha plane as well as the colours, while
 * leaks and debris touch the colours only. Noise and random draws both start from the row's seed,
 * so a picture repeats from run to run. The order of the random draws is therefore part of each
 * look: adding, removing or moving one changes everything drawn after it.
 */
#include "content/ProceduralTextures.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "content/FactoryWriter.h"
#include "film/effects/TextureBlend.h"
#include "model/SingleLayer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: small, fast and the same on every platform (unlike std:: distributions).
class Random {
public:
    // Seed 0 is usable, since the state then starts at 1. The product may wrap, which is well
    // defined for unsigned integers.
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's mantissa holds, and scales them by 2^-53. The
    // result lies in 0..1 with 1 itself excluded, and Below relies on that to stay under n.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    // Truncation gives 0 to n - 1: for n = 4, a draw of 0.74 gives 2 and a draw of 0.99 gives 3.
    int Below(int n) { return static_cast<int>(Uniform() * n); }

private:
    std::uint64_t m_state;
};

// Cubic ease with zero slope at both ends, so neighbouring noise cells join without a visible
// crease. An input of 0.25 gives 0.156 and 0.5 gives 0.5; anything outside 0..1 is clamped first.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Maps a lattice point and seed to fixed pseudo-random bits without any stored state, so pixels
// can be computed in any order. Negative coordinates wrap in the cast to unsigned and hash like
// any others.
std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                      static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Lattice value noise in -1..1 with smooth interpolation.
float ValueNoise(float x, float y, std::uint32_t seed) {
    // floor, not truncation, so that the fraction also runs from 0 to 1 left of zero: x = -0.3
    // lies in cell -1 at fraction 0.7. Truncating would mirror the pattern around the axis.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx);
    const float ty = Smooth(y - fy);
    const auto corner = [&](int dx, int dy) {
        // The low 24 bits span 0..16777215; dividing by half of that gives 0..2, and subtracting 1
        // centres the value on zero.
        return static_cast<float>(Hash(ix + dx, iy + dy, seed) & 0xFFFFFF) / 8388607.5f - 1.0f;
    };
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// Fractal sum of octaves, about -1..1.
float Fbm(float x, float y, std::uint32_t seed, int octaves = 4) {
    // Each octave halves the amplitude and roughly doubles the frequency. Four octaves weigh 1 +
    // 0.5 + 0.25 + 0.125 = 1.875, and dividing by that sum keeps the result within the range of a
    // single octave. At least one octave is needed, or the division becomes 0 / 0.
    float sum = 0.0f;
    float amplitude = 1.0f;
    float norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed, otherwise all of them would share the same corner values
        // around the origin.
        sum += amplitude * ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
        norm += amplitude;
        amplitude *= 0.5f;
        // A factor slightly off 2 keeps the lattice lines of successive octaves from falling on
        // top of each other.
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / norm;
}

// One float channel.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> v;

    Plane(int w, int h, float fill = 0.0f)
        : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
    // Rows are stored one after another and the index is not checked. Callers must clip to the
    // plane themselves, as Stamp and Segment do through their bounding boxes.
    float& At(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    float At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

struct Rgb {
    float r, g, b;
};

// Linear blend from a at t = 0 to b at t = 1. t is not clamped, so callers have to keep it in
// range.
Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// An anti-aliased disc, kept where it is brighter than what is there.
void Stamp(Plane& plane, double cx, double cy, double radius, float value) {
    // The box reaches one pixel past the radius to take in the soft edge, then is clipped to the
    // plane. A centre outside the plane is therefore fine, and a disc wholly outside leaves the
    // loops empty.
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius - 1)));
    const int x1 = std::min(plane.width - 1, static_cast<int>(std::ceil(cx + radius + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius - 1)));
    const int y1 = std::min(plane.height - 1, static_cast<int>(std::ceil(cy + radius + 1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Distances are measured from pixel centres, hence the 0.5. With radius 2 a pixel at
            // distance 1.5 is fully covered, one at 2 is half covered and one at 2.5 is not
            // covered.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const float cover = static_cast<float>(std::clamp(radius - d + 0.5, 0.0, 1.0));
            // Taking the maximum keeps overlapping marks from adding up past their own brightness
            // and makes the result independent of drawing order.
            plane.At(x, y) = std::max(plane.At(x, y), value * cover);
        }
    }
}

// An anti-aliased line segment whose brightness runs from v0 to v1.
void Segment(Plane& plane, double ax, double ay, double bx, double by, double thickness, float v0,
             float v1) {
    const double half = thickness * 0.5;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - half - 1)));
    const int x1 =
        std::min(plane.width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + half + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - half - 1)));
    const int y1 =
        std::min(plane.height - 1, static_cast<int>(std::ceil(std::max(ay, by) + half + 1)));
    const double dx = bx - ax;
    const double dy = by - ay;
    // The lower bound avoids a division by zero when both ends coincide; t then stays 0 and the
    // segment comes out as a dot.
    const double length2 = std::max(1e-9, dx * dx + dy * dy);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - ax;
            const double py = y + 0.5 - ay;
            // The pixel is projected onto the line as a fraction of its length. Clamping that
            // fraction gives round ends, and the same fraction later blends the brightness from v0
            // to v1.
            const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
            const double d = std::hypot(px - t * dx, py - t * dy);
            // Thin lines keep their visibility by coverage rather than by width.
            const double cover = std::clamp(std::min(half, 0.5) + half - d + 0.5, 0.0, 1.0) *
                                 std::min(1.0, thickness);
            // At thickness 1 the coverage is 1.5 - d, so it is full up to half a pixel from the
            // axis and gone at 1.5. At thickness 0.5 it is 1 - d scaled by 0.5, so the line is at
            // most half as bright instead of breaking up between pixels.
            const float value = static_cast<float>(v0 + (v1 - v0) * t) * static_cast<float>(cover);
            plane.At(x, y) = std::max(plane.At(x, y), value);
        }
    }
}

// A gently curved stroke (quadratic curve through a bent middle point).
void Curve(Plane& plane, Random& random, double x, double y, double length, double angle,
           double bend, double thickness, float value, bool broken) {
    // The end point follows from angle and length, and the control point is the midpoint pushed
    // sideways by bend. A quadratic curve passes only halfway to its control point, so a bend of
    // 40 moves the middle of the stroke by 20 pixels.
    const double ex = x + std::cos(angle) * length;
    const double ey = y + std::sin(angle) * length;
    const double mx = (x + ex) * 0.5 - std::sin(angle) * bend;
    const double my = (y + ey) * 0.5 + std::cos(angle) * bend;
    // One straight piece for about every six pixels, but at least four so that short strokes still
    // bend: a length of 120 gives 20 pieces and a length of 10 gives 4.
    const int steps = std::max(4, static_cast<int>(length / 6));
    double px = x;
    double py = y;
    float pv = value * static_cast<float>(random.Range(0.6, 1.0));
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double qx = (1 - t) * (1 - t) * x + 2 * (1 - t) * t * mx + t * t * ex;
        const double qy = (1 - t) * (1 - t) * y + 2 * (1 - t) * t * my + t * t * ey;
        // Brightness wanders along the stroke by at most 15% of value per piece, held between 15%
        // of value and value itself. Each piece starts at the brightness where the last one ended,
        // so no steps show.
        const float qv = std::clamp(pv + static_cast<float>(random.Range(-0.15, 0.15)) * value,
                                    0.15f * value, value);
        // A broken stroke leaves out about one piece in eight. An unbroken one skips the draw
        // altogether, so switching the option also changes the random numbers that follow.
        if (!broken || random.Uniform() > 0.12) {
            Segment(plane, px, py, qx, qy, thickness, pv, qv);
        }
        // The position moves on even when a piece was left out; otherwise the next piece would
        // bridge the gap.
        px = qx;
        py = qy;
        pv = qv;
    }
}

// A missing key yields an empty string, which does not parse, so absent and unreadable options
// both get the fallback. An explicit 0 parses and is kept, which lets a row switch a feature off.
double Option(const TextureEntry& t, const char* key, double fallback) {
    bool ok = false;
    const double value = t.options.value(QLatin1String(key)).toDouble(&ok);
    return ok ? value : fallback;
}

// The fallback applies to a missing key only; an option that is present but empty is returned
// empty.
QString TextOption(const TextureEntry& t, const char* key, const char* fallback) {
    return t.options.value(QLatin1String(key), QLatin1String(fallback));
}

// The seed is read as a double, so it has to be a number from 0 to 2^32 - 1 for the conversion to
// be defined.
std::uint32_t SeedOf(const TextureEntry& t) {
    return static_cast<std::uint32_t>(Option(t, "seed", 1));
}

// The colour of a frame of the given name with a little paper or emulsion texture.
Rgb FrameColor(const QString& name) {
    if (name == QLatin1String("white")) {
        return {0.94f, 0.94f, 0.92f};
    }
    if (name == QLatin1String("cream")) {
        return {0.93f, 0.89f, 0.80f};
    }
    if (name == QLatin1String("aged")) {
        return {0.88f, 0.84f, 0.72f};
    }
    // Black, and any name not matched above, ends here. It is slightly above zero so that the
    // frame texture can darken it as well as lighten it.
    return {0.045f, 0.04f, 0.04f};
}

// Light-leak colours from the faint outer glow to the hot core.
void LeakRamp(const QString& hue, Rgb& outer, Rgb& middle, Rgb& core) {
    // The last branch also takes unknown hue names, so a leak always gets a complete ramp. The
    // edge streak handles "rainbow" itself and does not use the orange ramp it receives for it.
    if (hue == QLatin1String("red")) {
        outer = {0.55f, 0.02f, 0.02f};
        middle = {1.0f, 0.22f, 0.08f};
        core = {1.0f, 0.75f, 0.45f};
    } else if (hue == QLatin1String("yellow")) {
        outer = {0.6f, 0.35f, 0.0f};
        middle = {1.0f, 0.8f, 0.2f};
        core = {1.0f, 1.0f, 0.75f};
    } else if (hue == QLatin1String("magenta")) {
        outer = {0.45f, 0.0f, 0.3f};
        middle = {1.0f, 0.2f, 0.45f};
        core = {1.0f, 0.7f, 0.6f};
    } else {  // orange
        outer = {0.6f, 0.12f, 0.0f};
        middle = {1.0f, 0.48f, 0.1f};
        core = {1.0f, 0.9f, 0.6f};
    }
}

// The colour runs from outer to middle up to 0.6 and from there to core at 1, and is then dimmed
// by the intensity, so zero gives black rather than the outer colour. At 0.3 the hue is halfway
// between outer and middle at 0.345 of its light; full light is reached near 0.87. Intensities
// above 1 are clamped, so callers may overshoot.
Rgb RampAt(const Rgb& outer, const Rgb& middle, const Rgb& core, float intensity) {
    const float i = std::clamp(intensity, 0.0f, 1.0f);
    const Rgb hue = i < 0.6f ? Mix(outer, middle, i / 0.6f) : Mix(middle, core, (i - 0.6f) / 0.4f);
    const float light = std::min(1.0f, i * 1.15f);
    return {hue.r * light, hue.g * light, hue.b * light};
}

// The planes start at zero, so a pixel that a recipe leaves alone is black and, where a mask is
// saved, open. The alpha plane is allocated for textures without a mask too, so that recipes can
// write it unconditionally.
struct Canvas {
    int width;
    int height;
    Plane r, g, b, a;
    bool hasAlpha;

    Canvas(int w, int h, bool alpha)
        : width(w), height(h), r(w, h), g(w, h), b(w, h), a(w, h), hasAlpha(alpha) {}
    // Leaves alpha as it is; shape and colour are set separately.
    void Set(int x, int y, const Rgb& c) {
        r.At(x, y) = c.r;
        g.At(x, y) = c.g;
        b.At(x, y) = c.b;
    }
    void FromGray(const Plane& gray) {
        r = gray;
        g = gray;
        b = gray;
    }
};

// Signed distance from a point to a rounded rectangle: negative inside, positive outside.
float RoundedRectDistance(float px, float py, float left, float top, float right, float bottom,
                          float radius) {
    // Symmetry folds the point into one quadrant, and the rectangle is shrunk by the radius, which
    // is subtracted again at the end to round the corners. For a 0..10 square with radius 2, the
    // point (10, 5) gives q = (2, -3) and distance 0, the centre gives -5, and the corner (10, 10)
    // gives about 0.83, so it is cut off.
    const float qx = std::abs(px - (left + right) * 0.5f) - ((right - left) * 0.5f - radius);
    const float qy = std::abs(py - (top + bottom) * 0.5f) - ((bottom - top) * 0.5f - radius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           radius;
}

// Paints the frame colour, with a little texture, wherever the mask covers.
void PaintFrame(Canvas& canvas, const Rgb& base, std::uint32_t seed, float texture) {
    // Reads the finished mask, so it must run after everything that adds to alpha. Whatever is
    // masked later would stay black.
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            if (canvas.a.At(x, y) <= 0.0f) {
                continue;
            }
            // The same offset goes to all three channels, so the texture changes brightness and
            // hardly the tint. The shifted seed keeps it from following the noise that shaped the
            // edge.
            const float n = Fbm(x * 0.05f, y * 0.05f, seed + 7, 3) * texture;
            canvas.Set(x, y, {base.r + n, base.g + n, base.b + n});
        }
    }
}

// Black (or white, or painted) frame whose inner edge is torn by noise, with specks beside it.
void DrawRoughFrame(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    Random random(seed);
    const float shortSide = static_cast<float>(std::min(canvas.width, canvas.height));
    // Frame sizes are given as fractions of the short side, so they follow the canvas: 0.05 of
    // 1000 pixels is 50.
    const float thickness = static_cast<float>(Option(t, "thickness", 0.05)) * shortSide;
    const float rough = static_cast<float>(Option(t, "rough", 0.6));
    // scale is the size of a noise cell as a fraction of the short side: 0.02 of 1000 gives cells
    // of 20 pixels. It must not be zero.
    const float frequency = 1.0f / (static_cast<float>(Option(t, "scale", 0.02)) * shortSide);
    // An upper bound for the torn edge, used to skip the costly noise in the middle of the
    // picture. With thickness 50 and rough 0.6 the edge gets no deeper than 50 * (1 + 0.6 * 1.15)
    // = 84.5 pixels, and reach is 132.
    const float reach = thickness * (1.0f + rough) * 1.6f + 4.0f;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float d =
                static_cast<float>(std::min({x, y, canvas.width - 1 - x, canvas.height - 1 - y}));
            if (d > reach) {
                continue;
            }
            const float coarse = Fbm(x * frequency, y * frequency, seed, 4);
            const float fine = Fbm(x * frequency * 5.0f, y * frequency * 5.0f, seed + 50, 2);
            const float edge = thickness * (1.0f + rough * (0.8f * coarse + 0.35f * fine));
            // d is the distance to the nearest side, so the frame is opaque up to the local edge
            // depth and fades out over one pixel there.
            canvas.a.At(x, y) = std::clamp(edge - d + 0.5f, 0.0f, 1.0f);
        }
    }
    const int specks = static_cast<int>(Option(t, "specks", 0.5) * 600);
    for (int i = 0; i < specks; ++i) {
        // Sides 0 and 1 are top and bottom, 2 and 3 left and right. The depth starts inside the
        // frame and ends well beyond its edge, so some specks merge with the edge and others float
        // free.
        const int side = random.Below(4);
        const double along = random.Uniform();
        const double depth = thickness * random.Range(0.7, 1.9 + rough);
        double x = side < 2 ? along * canvas.width : (side == 2 ? depth : canvas.width - depth);
        double y = side >= 2 ? along * canvas.height : (side == 0 ? depth : canvas.height - depth);
        // Multiplying two draws favours small specks while still allowing a few large ones.
        const double radius = random.Range(0.6, 1.0) * random.Range(0.6, thickness * 0.12 + 1.0);
        Stamp(canvas.a, x, y, radius, 1.0f);
    }
    // Painting comes after the specks because they exist only in alpha until now and need the
    // frame's colour.
    const QString color = TextOption(t, "color", "black");
    PaintFrame(canvas, FrameColor(color), seed, color == QLatin1String("black") ? 0.04f : 0.03f);
}

// Sheet-film holder: straight black rails, a rounded window and the notch code of the sheet.
void DrawHolder(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    Random random(seed);
    const float shortSide = static_cast<float>(std::min(canvas.width, canvas.height));
    const float thickness = static_cast<float>(Option(t, "thickness", 0.06)) * shortSide;
    const float radius = static_cast<float>(Option(t, "radius", 0.01)) * shortSide;
    const float left = thickness;
    // The window sits a little high: with a thickness of 60 the top rail is 54 pixels and the
    // bottom rail 66.
    const float top = thickness * 0.9f;
    const float right = canvas.width - thickness;
    const float bottom = canvas.height - thickness * 1.1f;
    const bool glow = Option(t, "glow", 0) > 0;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            // The rails are not perfectly straight: a slow wobble of a pixel or two.
            const float wobble = 1.5f * Fbm(x * 0.004f, y * 0.004f, seed, 2);
            const float outside =
                RoundedRectDistance(x + 0.5f, y + 0.5f, left, top, right, bottom, radius) +
                wobble;  // > 0: on the rail
            float alpha = std::clamp(outside + 0.5f, 0.0f, 1.0f);
            // The glow starts at 0.45 at the rail and drops by a factor of e for every 0.18 of the
            // thickness, about 11 pixels for a rail of 60. Taking the maximum keeps it from
            // thinning the soft edge of the rail.
            if (glow && outside < 0.0f) {
                alpha = std::max(alpha, 0.45f * std::exp(outside / (thickness * 0.18f)));
            }
            canvas.a.At(x, y) = alpha;
        }
    }
    // Notches cut into the sheet's edge show as bumps of the frame into the picture.
    const int notches = static_cast<int>(Option(t, "notches", 3));
    // The notches start near the left end of the top rail and are placed one after another to the
    // right, each with its own width, depth, shape and gap.
    double x = left + thickness * 0.6;
    for (int i = 0; i < notches; ++i) {
        const double width = thickness * random.Range(0.25, 0.45);
        const double depth = thickness * random.Range(0.25, 0.4);
        const int shape = random.Below(3);
        // Starting two rows above the nominal edge closes the slit that could open where the
        // wobble, up to 1.5 pixels, pulls the rail back.
        for (int y = static_cast<int>(top) - 2; y < top + depth + 2; ++y) {
            for (int xx = static_cast<int>(x); xx < x + width + 1; ++xx) {
                const double u = (xx - x) / width;   // 0..1 across the notch
                const double v = (y - top) / depth;  // 0..1 into the picture
                bool inside = false;
                if (shape == 0) {
                    // Deepest at the centre: u = 0.5 reaches v = 1, while u = 0.25 reaches only v
                    // = 0.5.
                    inside = v <= 1.0 - std::abs(u - 0.5) * 2.0;  // V notch
                } else if (shape == 1) {
                    inside = u >= 0 && u <= 1 && v <= 1;  // square notch
                } else {
                    // Halving v turns the circle test into half an ellipse that reaches the full
                    // depth at the centre of the notch.
                    inside = std::hypot(u - 0.5, v * 0.5) <= 0.5;  // round notch
                }
                // The scan box is not clipped beforehand, and At does not check its index, so
                // pixels beyond the canvas are rejected here.
                if (inside && xx >= 0 && xx < canvas.width && y >= 0 && y < canvas.height) {
                    canvas.a.At(xx, y) = 1.0f;
                }
            }
        }
        x += width + thickness * random.Range(0.15, 0.35);
    }
    PaintFrame(canvas, FrameColor(QStringLiteral("black")), seed, 0.025f);
}

// The rebate of a 35 mm strip: dark bands with sprocket holes, frame gaps at the sides.
void DrawFilmEdge(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    Random random(seed);
    // The bands scale with the height and the side gaps with the width: on 1500 by 1000 pixels the
    // defaults are 120 and 27.
    const float band = static_cast<float>(Option(t, "band", 0.12)) * canvas.height;
    const float sideGap = 0.018f * canvas.width;
    const bool holes = Option(t, "holes", 1) > 0;
    const bool marks = Option(t, "marks", 0) > 0;
    const bool glow = Option(t, "glow", 0) > 0;
    const bool orange = TextOption(t, "color", "black") == QLatin1String("orange");
    const Rgb rebate = orange ? Rgb{0.26f, 0.12f, 0.04f} : Rgb{0.035f, 0.03f, 0.03f};
    const Rgb hole = orange ? Rgb{0.96f, 0.86f, 0.7f} : Rgb{0.92f, 0.92f, 0.9f};
    const Rgb mark = orange ? Rgb{0.85f, 0.5f, 0.15f} : Rgb{0.55f, 0.55f, 0.52f};
    // Eight perforations per frame width, as on 35 mm film.
    const float pitch = canvas.width / 8.0f;
    const float holeWidth = pitch * 0.42f;
    const float holeHeight = band * 0.5f;
    const float holeRadius = holeHeight * 0.2f;
    // A random shift of up to one pitch, so that different seeds cut the strip at different places
    // between the holes.
    const float phase = static_cast<float>(random.Range(0.0, pitch));
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float wobble = 1.2f * Fbm(x * 0.01f, y * 0.01f, seed, 2);
            const float fromTop = y + 0.5f;
            const float fromBottom = canvas.height - (y + 0.5f);
            const float fromSide = std::min(x + 0.5f, canvas.width - (x + 0.5f));
            // Both values are signed depths, positive on the rebate, and the larger one decides,
            // which joins bands and side gaps into one frame. They share the wobble, so the
            // corners stay closed.
            const float inBand = std::max({band - fromTop, band - fromBottom}) + wobble;
            const float inGap = sideGap - fromSide + wobble;
            float alpha = std::clamp(std::max(inBand, inGap) + 0.5f, 0.0f, 1.0f);
            // The glow fades into the picture from 0.5 at the rebate. Pixels it leaves with some
            // alpha pass the zero test below and so receive the rebate colour too.
            if (glow) {
                const float outside = std::max(inBand, inGap);
                if (outside < 0.0f) {
                    alpha = std::max(alpha, 0.5f * std::exp(outside / (band * 0.25f)));
                }
            }
            canvas.a.At(x, y) = alpha;
            if (alpha <= 0.0f) {
                continue;
            }
            Rgb c = rebate;
            const float n = 0.02f * Fbm(x * 0.08f, y * 0.08f, seed + 3, 2);
            c = {c.r + n, c.g + n, c.b + n};
            // Holes are painted as bright patches of the frame; alpha is unchanged, so the picture
            // does not show through them.
            if (holes && (fromTop < band || fromBottom < band)) {
                const float centerY = fromTop < band ? band * 0.5f : canvas.height - band * 0.5f;
                // x - phase can be as low as minus one pitch, and fmod keeps the sign of its
                // argument. Adding eight whole pitches makes it positive without moving the
                // pattern, so k is the place within one pitch, with the hole in its middle.
                const float k = std::fmod(x - phase + pitch * 8, pitch);
                const float qx =
                    std::max(std::abs(k - pitch * 0.5f) - holeWidth * 0.5f + holeRadius, 0.0f);
                const float qy =
                    std::max(std::abs(y + 0.5f - centerY) - holeHeight * 0.5f + holeRadius, 0.0f);
                // The distance to a rounded rectangle again, but flat inside: there both q values
                // are 0 and d is minus the corner radius, which is enough for full coverage.
                const float d = std::hypot(qx, qy) - holeRadius;
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                c = Mix(c, hole, cover);
            }
            if (marks && (fromTop < band || fromBottom < band)) {
                // Edge marks: short bars and dots in the outer strip of the rebate.
                const float outer = fromTop < band ? fromTop : fromBottom;
                const float inner = holes ? band * 0.16f : band * 0.3f;
                // With holes, the marks lie between 0.05 and 0.21 of the band, clear of the holes
                // that begin at 0.25. For a band of 120 that is 6 to 25 pixels against 30.
                if (outer > band * 0.05f && outer < band * 0.05f + inner) {
                    const int cell = static_cast<int>(x / (band * 0.35f));
                    // Hashing the cell number gives all pixels of a cell the same answer without
                    // storing anything, and about two cells in five are lit. The second argument
                    // gives top and bottom different patterns.
                    const bool on = (Hash(cell, fromTop < band ? 0 : 1, seed) % 5u) < 2u;
                    if (on) {
                        c = Mix(c, mark, 0.85f);
                    }
                }
            }
            canvas.Set(x, y, c);
        }
    }
}

// Instant print frame: even margins, a deep bottom margin and rounded window corners.
void DrawInstant(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    Random random(seed);
    const float shortSide = static_cast<float>(std::min(canvas.width, canvas.height));
    // On 1500 by 1000 pixels the default margins are 60 at the top and sides and 240 at the
    // bottom.
    const float side = static_cast<float>(Option(t, "side", 0.06)) * shortSide;
    const float bottomMargin = static_cast<float>(Option(t, "bottom", 0.24)) * shortSide;
    const float radius = static_cast<float>(Option(t, "radius", 0.012)) * shortSide;
    const float outerRadius = static_cast<float>(Option(t, "outer", 0.0)) * shortSide;
    const Rgb paper = FrameColor(TextOption(t, "color", "white"));
    const bool stains = Option(t, "stains", 0) > 0;
    const float left = side;
    const float top = side;
    const float right = canvas.width - side;
    const float bottom = canvas.height - bottomMargin;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float window = RoundedRectDistance(px, py, left, top, right, bottom, radius);
            canvas.a.At(x, y) = std::clamp(window + 0.5f, 0.0f, 1.0f);
            // From half a pixel inside the window alpha is zero, so no colour is needed there.
            if (window <= -0.5f) {
                continue;
            }
            const float n = 0.012f * Fbm(x * 0.03f, y * 0.03f, seed, 3);
            // Blue gets less of the noise than red and green, so the paper varies slightly in
            // warmth as well as in brightness.
            Rgb c{paper.r + n, paper.g + n, paper.b + n * 0.8f};
            // The window's edge is slightly recessed: a faint shadow next to the picture.
            const float shade = 0.12f * std::exp(-std::max(0.0f, window) / (shortSide * 0.006f));
            // The shadow takes 12% of the light at the window's edge and about 4% at 0.006 of the
            // short side away, which is 6 pixels for 1000.
            c = {c.r * (1 - shade), c.g * (1 - shade), c.b * (1 - shade)};
            if (stains) {
                const float blot = Fbm(x * 0.006f, y * 0.006f, seed + 9, 3);
                // Stains appear only where the slow noise exceeds 0.25, so they form separate
                // blots. Noise of 0.5 tints the paper by 9%, and 18% is the limit.
                if (blot > 0.25f) {
                    const float k = std::min(1.0f, (blot - 0.25f) * 2.0f) * 0.18f;
                    c = Mix(c, Rgb{0.62f, 0.5f, 0.32f}, k);
                }
            }
            // Beyond the rounded outer corners the print turns nearly black but stays opaque, so
            // the picture does not reappear at the corners. A radius of zero leaves square
            // corners.
            if (outerRadius > 0.0f) {
                const float outer = RoundedRectDistance(px, py, 0.0f, 0.0f, canvas.width,
                                                        canvas.height, outerRadius);
                c = Mix(c, Rgb{0.06f, 0.06f, 0.06f}, std::clamp(outer + 0.5f, 0.0f, 1.0f));
            }
            canvas.Set(x, y, c);
        }
    }
    (void)random;
}

// Peel-apart instant: a dark frame whose inner edge is dragged by the rollers, with developer
// marks along the top and bottom.
void DrawPeel(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    const float shortSide = static_cast<float>(std::min(canvas.width, canvas.height));
    const float thickness = static_cast<float>(Option(t, "thickness", 0.05)) * shortSide;
    const int streaks = static_cast<int>(Option(t, "streaks", 1));
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float d =
                static_cast<float>(std::min({x, y, canvas.width - 1 - x, canvas.height - 1 - y}));
            // The noise can carry the edge to at most 1.85 times the thickness, so everything past
            // three thicknesses is left open without computing it.
            if (d > thickness * 3.0f) {
                continue;
            }
            // Streaks run across the picture (the pulling direction), so the noise is
            // stretched along x.
            const float pull = Fbm(x * 0.002f, y * 0.03f, seed, 4);
            const float torn = Fbm(x * 0.03f, y * 0.03f, seed + 40, 2);
            const float edge = thickness * (1.0f + 0.6f * pull + 0.25f * torn);
            canvas.a.At(x, y) = std::clamp(edge - d + 0.5f, 0.0f, 1.0f);
        }
    }
    // The dark frame is painted before the streaks, which blend over its colour. Painting it
    // afterwards would cover them, because they raise alpha too.
    PaintFrame(canvas, FrameColor(QStringLiteral("black")), seed, 0.03f);
    for (int s = 0; s < streaks; ++s) {
        // Streak passes alternate between top and bottom, starting at the top, so the default of
        // one marks the top edge only.
        const bool atTop = s % 2 == 0;
        for (int y = 0; y < canvas.height; ++y) {
            const float fromEdge = atTop ? y : canvas.height - 1 - y;
            if (fromEdge > thickness * 2.5f) {
                continue;
            }
            for (int x = 0; x < canvas.width; ++x) {
                const float n = Fbm(x * 0.004f, fromEdge * 0.05f, seed + 77 + s, 3);
                // Noise below 0.1 leaves no mark, and the streak fades out towards 2.5 thicknesses
                // from the edge. The strength does not exceed 0.7.
                const float k =
                    Smooth((n - 0.1f) * 3.0f) * Smooth(1.0f - fromEdge / (thickness * 2.5f)) * 0.7f;
                if (k <= 0.0f) {
                    continue;
                }
                // The old alpha has to be read before it is raised, because it tells whether the
                // pixel already has a frame colour. Over the frame the developer tint is blended
                // in by k; on an open pixel, still black, it is used in full, as a blend would
                // darken it.
                const float a = canvas.a.At(x, y);
                canvas.a.At(x, y) = std::max(a, k * 0.85f);
                const Rgb chemistry{0.42f, 0.3f, 0.18f};
                canvas.Set(x, y,
                           Mix({canvas.r.At(x, y), canvas.g.At(x, y), canvas.b.At(x, y)}, chemistry,
                               a > 0.0f ? k : 1.0f));
            }
        }
    }
}

void DrawCornerBlob(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    Random random(seed);
    Rgb outer, middle, core;
    LeakRamp(TextOption(t, "hue", "orange"), outer, middle, core);
    const float shortSide = static_cast<float>(std::min(canvas.width, canvas.height));
    const float size = static_cast<float>(Option(t, "size", 0.4)) * shortSide;
    const bool hot = Option(t, "core", 0) > 0;
    struct Blob {
        float x, y, radius, strength;
    };
    std::vector<Blob> blobs;
    for (const QString& corner :
         TextOption(t, "corners", "tl").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The letters r and b select the right and bottom side, and their absence means left and
        // top, so "tl" is the origin. sx and sy then point from that corner into the picture.
        const float cx = corner.contains(QLatin1Char('r')) ? canvas.width : 0.0f;
        const float cy = corner.contains(QLatin1Char('b')) ? canvas.height : 0.0f;
        const float sx = cx > 0 ? -1.0f : 1.0f;
        const float sy = cy > 0 ? -1.0f : 1.0f;
        // The braced list is evaluated from left to right, which fixes the order of the two draws
        // inside it.
        blobs.push_back({cx + sx * static_cast<float>(random.Range(0.0, 0.12)) * shortSide,
                         cy + sy * static_cast<float>(random.Range(0.0, 0.12)) * shortSide, size,
                         1.0f});
        // Smaller blobs strung along the nearer edge.
        for (int i = 0; i < 2; ++i) {
            // Either way one offset covers 20 to 70% of the short side and the other at most 10%,
            // so the small blobs stay close to an edge through the corner.
            const bool alongX = random.Uniform() < 0.5;
            blobs.push_back({cx + sx *
                                      static_cast<float>(alongX ? random.Range(0.2, 0.7)
                                                                : random.Range(0, 0.1)) *
                                      shortSide,
                             cy + sy *
                                      static_cast<float>(alongX ? random.Range(0, 0.1)
                                                                : random.Range(0.2, 0.7)) *
                                      shortSide,
                             size * static_cast<float>(random.Range(0.3, 0.55)),
                             static_cast<float>(random.Range(0.45, 0.8))});
        }
    }
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            float intensity = 0.0f;
            for (const Blob& blob : blobs) {
                const float d = std::hypot(x - blob.x, y - blob.y) / blob.radius;
                // A Gaussian falloff without a hard border: full strength at the centre, 0.54 at
                // half the radius and about 0.08 at the radius. Overlapping blobs add up, so light
                // pools where they meet. The radius must not be zero.
                intensity += blob.strength * std::exp(-2.5f * d * d);
            }
            // Leaks are smooth light; a slow, shallow wobble keeps them from looking drawn.
            const float n = Fbm(x * 0.004f, y * 0.004f, seed, 3);
            // The noise scales the light by 0.7 to 1.1. Values up to 1.15 are kept for the hot
            // core alone, since RampAt stops at 1.
            intensity = std::clamp(intensity * (0.9f + 0.2f * n), 0.0f, 1.15f);
            Rgb c = RampAt(outer, middle, core, intensity);
            if (hot && intensity > 0.85f) {
                // The blend to near-white starts at 0.85 and is halfway at about 1.02; at the
                // upper limit of 1.15 it reaches 0.9.
                c = Mix(c, Rgb{1.0f, 0.98f, 0.92f}, std::min(1.0f, (intensity - 0.85f) * 3.0f));
            }
            canvas.Set(x, y, c);
        }
    }
}

void DrawEdgeStreak(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    Random random(seed);
    const QString edge = TextOption(t, "edge", "left");
    // The streak's width is measured at right angles to its edge, so left and right use the canvas
    // width. An edge name other than left, right or top is drawn at the bottom.
    const bool vertical = edge == QLatin1String("left") || edge == QLatin1String("right");
    const float across = static_cast<float>(vertical ? canvas.width : canvas.height);
    const float width = static_cast<float>(Option(t, "width", 0.12)) * across;
    const float strength = static_cast<float>(Option(t, "strength", 1.0));
    const bool twice = Option(t, "double", 0) > 0;
    const bool rainbow = TextOption(t, "hue", "orange") == QLatin1String("rainbow");
    Rgb outer, middle, core;
    LeakRamp(TextOption(t, "hue", "orange"), outer, middle, core);
    const float offset = static_cast<float>(random.Range(0.0, 0.05)) * across;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            float d = 0.0f;
            float along = 0.0f;
            if (edge == QLatin1String("left")) {
                d = x;
                along = y;
            } else if (edge == QLatin1String("right")) {
                d = canvas.width - 1 - x;
                along = y;
            } else if (edge == QLatin1String("top")) {
                d = y;
                along = x;
            } else {
                d = canvas.height - 1 - y;
                along = x;
            }
            // The fixed second coordinate makes this noise depend on the position along the edge
            // alone, so the streak shifts as a whole at each point instead of breaking up into
            // clouds.
            const float wander = width * 0.35f * Fbm(along * 0.004f, 0.5f, seed, 3);
            const float swell = 0.65f + 0.35f * Fbm(along * 0.006f, 3.5f, seed + 5, 3);
            // Full light up to the wandering offset, then a drop by a factor of e per width. swell
            // varies the strength along the edge between 0.3 and 1.
            float intensity = std::exp(-std::max(0.0f, d - offset + wander) / width) * swell;
            if (twice) {
                // The second band is a soft stripe 3.2 widths in, which is about 346 pixels for
                // the default width on a 900-pixel canvas. It wanders half as far as the first.
                const float second = std::abs(d - width * 3.2f + wander * 0.5f);
                intensity += 0.7f * std::exp(-second * second / (width * width * 0.5f)) * swell;
            }
            intensity = std::clamp(intensity * strength, 0.0f, 1.1f);
            if (rainbow) {
                // From magenta-red at one end through orange to yellow at the other.
                const float hue = std::fmod(
                    along / (vertical ? canvas.height : canvas.width) * 0.25f + 0.93f, 1.0f);
                // Three shifted ramps turn the hue into red, green and blue. The hue starts at
                // 0.93, where red is 1, green 0 and blue 0.42; it wraps past 1 and ends at 0.18,
                // where red is 0.92, green 1 and blue 0.
                const float r = std::clamp(std::abs(hue * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
                const float g = std::clamp(2.0f - std::abs(hue * 6.0f - 2.0f), 0.0f, 1.0f);
                const float b = std::clamp(2.0f - std::abs(hue * 6.0f - 4.0f), 0.0f, 1.0f);
                // Raised floors soften the pure hue, so even its missing channels carry some
                // light.
                const Rgb tint{0.4f + 0.6f * r, 0.3f + 0.6f * g, 0.2f + 0.5f * b};
                canvas.Set(x, y, {tint.r * intensity, tint.g * intensity, tint.b * intensity});
            } else {
                canvas.Set(x, y, RampAt(outer, middle, core, intensity));
            }
        }
    }
}

// The end of a roll: light from the spool floods one side of the frame.
void DrawBurn(const TextureEntry& t, Canvas& canvas) {
    const std::uint32_t seed = SeedOf(t);
    const QString edge = TextOption(t, "edge", "left");
    const float reach = static_cast<float>(Option(t, "reach", 0.4)) * canvas.width;
    Rgb outer, middle, core;
    LeakRamp(TextOption(t, "hue", "orange"), outer, middle, core);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            // Any edge name other than "left" floods the frame from the right.
            const float d = edge == QLatin1String("left") ? x : canvas.width - 1 - x;
            const float n = Fbm(x * 0.005f, y * 0.005f, seed, 4);
            // The front wavers by up to 35% of the reach. With a reach of 360 pixels and no noise,
            // a pixel 180 in gets 1.1 * 0.5 = 0.55. The short second term brightens the first few
            // dozen pixels, and the lower bound of 1 avoids a division by zero when the reach is
            // 0.
            const float front = reach * (1.0f + 0.35f * n);
            const float intensity =
                1.1f * (1.0f - Smooth(d / std::max(1.0f, front))) + 0.25f * std::exp(-d / 20.0f);
            canvas.Set(x, y, RampAt(outer, middle, core, intensity));
        }
    }
}

void AddDust(const TextureEntry& t, Plane& plane, Random& random) {
    // Unlike the frame options, these are plain counts and pixel sizes, so they do not scale: a
    // larger canvas would show finer and sparser dust.
    const int specks = static_cast<int>(Option(t, "specks", 600));
    const double largest = Option(t, "largest", 3.0);
    const int hairs = static_cast<int>(Option(t, "hairs", 4));
    const int clumps = static_cast<int>(Option(t, "clumps", 0));
    for (int i = 0; i < specks; ++i) {
        const double x = random.Uniform() * plane.width;
        const double y = random.Uniform() * plane.height;
        // Most dust is tiny; a few pieces are large.
        const double size = 0.5 + std::pow(random.Uniform(), 4.0) * (largest - 0.5);
        const float value = static_cast<float>(random.Range(0.45, 1.0));
        Stamp(plane, x, y, size, value);
        // With the default largest of 3, a speck exceeds 1.5 when its draw is above about 0.8, so
        // roughly one in five qualifies. Half of those get an overlapping second disc, which makes
        // them irregular.
        if (size > 1.5 && random.Uniform() < 0.5) {
            Stamp(plane, x + random.Range(-size, size), y + random.Range(-size, size),
                  size * random.Range(0.4, 0.8), value);
        }
    }
    for (int c = 0; c < clumps; ++c) {
        const double cx = random.Uniform() * plane.width;
        const double cy = random.Uniform() * plane.height;
        // A clump has 8 to 27 small specks, each at most 12 pixels from its centre in either
        // direction.
        const int count = 8 + random.Below(20);
        for (int i = 0; i < count; ++i) {
            Stamp(plane, cx + random.Range(-12, 12), cy + random.Range(-12, 12),
                  random.Range(0.5, 1.8), static_cast<float>(random.Range(0.5, 1.0)));
        }
    }
    for (int i = 0; i < hairs; ++i) {
        // Hairs are unbroken curves of 30 to 220 pixels in any direction.
        Curve(plane, random, random.Uniform() * plane.width, random.Uniform() * plane.height,
              random.Range(30, 220), random.Range(0, 2 * kPi), random.Range(-40, 40),
              random.Range(0.7, 1.4), static_cast<float>(random.Range(0.55, 0.9)), false);
    }
}

void AddScratches(const TextureEntry& t, Plane& plane, Random& random) {
    const int lines = static_cast<int>(Option(t, "lines", 6));
    const bool broken = Option(t, "broken", 0) > 0;
    const bool faint = Option(t, "faint", 0) > 0;
    const bool scattered = Option(t, "random", 0) > 0;
    for (int i = 0; i < lines; ++i) {
        const float value =
            static_cast<float>(faint ? random.Range(0.2, 0.45) : random.Range(0.45, 0.9));
        // Faint scratches are thinner as well as dimmer; below a thickness of 1, Segment dims them
        // further.
        const double thickness = random.Range(0.5, faint ? 0.9 : 1.6);
        // With the random option about 60% of the lines become curves at any angle, and the rest
        // still run down the film. Without it the draw is skipped, so the option changes the
        // sequence that follows.
        if (scattered && random.Uniform() < 0.6) {
            Curve(plane, random, random.Uniform() * plane.width, random.Uniform() * plane.height,
                  random.Range(80, 600), random.Range(0, 2 * kPi), random.Range(-30, 30), thickness,
                  value, broken);
            continue;
        }
        // A running scratch from the film path: nearly vertical over most of the height.
        const double x = random.Uniform() * plane.width;
        // On 1200 rows a scratch starts between -120 and 360 and ends between 840 and 1320. Parts
        // beyond the plane are clipped in Segment.
        const double y0 = random.Range(-0.1, 0.3) * plane.height;
        const double y1 = random.Range(0.7, 1.1) * plane.height;
        // An angle of pi / 2 points down the image because y grows downwards. The tilt of 0.01
        // shifts the lower end by about 12 pixels over 1200.
        Curve(plane, random, x, y0, y1 - y0, kPi / 2 + random.Range(-0.01, 0.01),
              random.Range(-6, 6), thickness, value, broken);
    }
}

QImage ToColorImage(const Canvas& canvas) {
    QImage image(canvas.width, canvas.height, QImage::Format_RGB888);
    for (int y = 0; y < canvas.height; ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes, so the
        // pixels are not one continuous block.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < canvas.width; ++x) {
            const auto byte = [](float v) {
                // Added noise can push a colour below 0 or above 1. Without the clamp the
                // conversion to a byte would wrap and leave specks of the wrong brightness.
                return static_cast<uchar>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            line[3 * x] = byte(canvas.r.At(x, y));
            line[3 * x + 1] = byte(canvas.g.At(x, y));
            line[3 * x + 2] = byte(canvas.b.At(x, y));
        }
    }
    return image;
}

QImage ToAlphaImage(const Plane& alpha) {
    QImage image(alpha.width, alpha.height, QImage::Format_Grayscale8);
    for (int y = 0; y < alpha.height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < alpha.width; ++x) {
            line[x] = static_cast<uchar>(std::lround(std::clamp(alpha.At(x, y), 0.0f, 1.0f) * 255));
        }
    }
    return image;
}

// Dust specks, scratches or both on a gray plane, drawn from one random sequence (dust first).
std::function<void(const TextureEntry&, Canvas&)> DrawDebris(bool dust, bool scratches) {
    // The flags are captured by value because the returned function is kept in the recipe table
    // long after this call ends. As dust and scratches share one generator, the scratches of a
    // combined texture differ from those of a scratches-only texture with the same seed.
    return [dust, scratches](const TextureEntry& t, Canvas& canvas) {
        Random random(SeedOf(t));
        Plane plane(canvas.width, canvas.height);
        if (dust) {
            AddDust(t, plane, random);
        }
        if (scratches) {
            AddScratches(t, plane, random);
        }
        canvas.FromGray(plane);
    };
}

}  // namespace

QSize TextureSize(const TextureEntry& texture) {
    // All three sizes have the ratio 3:2. The recipes read the size from the canvas, but the pixel
    // sizes of dust and scratches are tuned to theirs.
    if (texture.kind == QLatin1String("LightLeak")) {
        return {900, 600};  // smooth light needs no more
    }
    if (texture.kind == QLatin1String("DustScratch")) {
        return {1800, 1200};  // specks of a pixel or two must survive the enlargement
    }
    return {1500, 1000};
}

bool DrawTexture(const TextureEntry& texture, TextureImages& images, QString& error) {
    // Built on the first call and reused. The lookup is case-sensitive, and a new recipe needs an
    // entry here to be reachable.
    static const QMap<QString, std::function<void(const TextureEntry&, Canvas&)>> recipes = {
        {QStringLiteral("roughframe"), DrawRoughFrame},
        {QStringLiteral("holder"), DrawHolder},
        {QStringLiteral("filmedge"), DrawFilmEdge},
        {QStringLiteral("instant"), DrawInstant},
        {QStringLiteral("peel"), DrawPeel},
        {QStringLiteral("cornerblob"), DrawCornerBlob},
        {QStringLiteral("edgestreak"), DrawEdgeStreak},
        {QStringLiteral("burn"), DrawBurn},
        {QStringLiteral("dust"), DrawDebris(true, false)},
        {QStringLiteral("scratches"), DrawDebris(false, true)},
        {QStringLiteral("dustscratch"), DrawDebris(true, true)},
    };
    const auto recipe = recipes.constFind(texture.recipe);
    if (recipe == recipes.cend()) {
        error = texture.base + QStringLiteral(": unknown recipe ") + texture.recipe;
        return false;
    }
    const QSize size = TextureSize(texture);
    Canvas canvas(size.width(), size.height(), texture.HasMask());
    (*recipe)(texture, canvas);
    images.color = ToColorImage(canvas);
    // The null image tells the thumbnail and the file writer that this texture has no mask.
    images.alpha = texture.HasMask() ? ToAlphaImage(canvas.a) : QImage();
    return true;
}

QImage TextureThumbnail(const TextureEntry& texture, const TextureImages& images,
                        const QSize& size) {
    QImage color = images.color.convertToFormat(QImage::Format_RGB888);
    if (!images.alpha.isNull()) {
        // Over a neutral gray, so that the frame's open window shows as such.
        for (int y = 0; y < color.height(); ++y) {
            // Asking for a writable row detaches this copy, so the caller's colour image, which is
            // saved at full size, keeps its pixels.
            uchar* line = color.scanLine(y);
            const uchar* alpha = images.alpha.constScanLine(y);
            for (int x = 0; x < color.width(); ++x) {
                for (int c = 0; c < 3; ++c) {
                    line[3 * x + c] = static_cast<uchar>(
                        (line[3 * x + c] * alpha[x] + 150 * (255 - alpha[x]) + 127) / 255);
                }
            }
        }
    }
    // Borders and leaks are large shapes that survive averaging, so an ordinary smooth reduction
    // is enough for them.
    if (texture.kind != QLatin1String("DustScratch")) {
        return color.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Dust and scratches are marks of a pixel or two: averaged down to a thumbnail they vanish
    // into black, and one texture looks like the next. Each thumbnail pixel keeps the brightest
    // mark under it, the marks are shown at full strength (the brightest white, so that a faint
    // texture still reads as one), and blended over a mid-gray photograph as the render blends
    // the layer.
    const QSize target = color.size().scaled(size, Qt::KeepAspectRatio);
    std::vector<int> marks(static_cast<size_t>(target.width()) * target.height() * 3, 0);
    int peak = 0;
    for (int y = 0; y < target.height(); ++y) {
        // Each target row covers a whole range of source rows. Reducing 1200 to 160 rows gives 7.5
        // each, so row 0 takes 0 to 6 and row 1 takes 7 to 14, without gaps. The lower bound of
        // one row matters if the source is smaller than the target.
        const int y0 = y * color.height() / target.height();
        const int y1 = std::max(y0 + 1, (y + 1) * color.height() / target.height());
        for (int x = 0; x < target.width(); ++x) {
            const int x0 = x * color.width() / target.width();
            const int x1 = std::max(x0 + 1, (x + 1) * color.width() / target.width());
            int* mark = &marks[(static_cast<size_t>(y) * target.width() + x) * 3];
            for (int sy = y0; sy < y1; ++sy) {
                const uchar* in = color.constScanLine(sy);
                for (int sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 3; ++c) {
                        mark[c] = std::max(mark[c], int(in[3 * sx + c]));
                    }
                }
            }
        }
    }
    // A mark keeps the size of one pixel of the chooser's picture (120 wide) also in the larger
    // file that sharp screens draw from, so it does not fade when the chooser shrinks the file.
    const int spread = std::max(1, target.width() / 120);
    // For a width of 240 the spread is 2. Each pixel takes the brightest of itself and its
    // neighbours to the right and below, so a mark grows by one pixel to the left and upwards.
    if (spread > 1) {
        const std::vector<int> pooled = marks;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                int* mark = &marks[(static_cast<size_t>(y) * target.width() + x) * 3];
                for (int dy = 0; dy < spread && y + dy < target.height(); ++dy) {
                    for (int dx = 0; dx < spread && x + dx < target.width(); ++dx) {
                        const int* near =
                            &pooled[(static_cast<size_t>(y + dy) * target.width() + x + dx) * 3];
                        for (int c = 0; c < 3; ++c) {
                            mark[c] = std::max(mark[c], near[c]);
                        }
                    }
                }
            }
        }
    }
    for (const int value : marks) {
        peak = std::max(peak, value);
    }
    // The mode and inversion are read from the same layer text that goes into the texture's
    // setting, so the thumbnail follows a change to that text.
    SingleLayer layer;
    layer.FromString(texture.LayerText());
    const int mode = EffectiveBlendMode(layer.mode, layer.invert);
    constexpr float kMidGray = 0.5f;
    // Scales the brightest channel value found to 1: a peak of 51 makes every mark five times as
    // strong. For an empty texture the gain is 0, which avoids the division.
    const float gain = peak > 0 ? 1.0f / peak : 0.0f;
    QImage thumbnail(target, QImage::Format_RGB888);
    for (int y = 0; y < target.height(); ++y) {
        uchar* out = thumbnail.scanLine(y);
        const int* mark = &marks[static_cast<size_t>(y) * target.width() * 3];
        // The loop runs over single channel values, not pixels, hence the factor 3. Channels are
        // blended independently.
        for (int i = 0; i < target.width() * 3; ++i) {
            const float blended = BlendTarget(mode, kMidGray, mark[i] * gain);
            out[i] = static_cast<uchar>(std::lround(std::clamp(blended, 0.0f, 1.0f) * 255.0f));
        }
    }
    return thumbnail;
}

bool WriteTextureFiles(const TextureEntry& texture, const QString& folder, QString& error) {
    TextureImages images;
    // Drawing comes first, so an unknown recipe fails before any folder or file is made.
    if (!DrawTexture(texture, images, error)) {
        return false;
    }
    if (!QDir().mkpath(folder)) {
        error = folder + QStringLiteral(": cannot be made");
        return false;
    }
    const QString base = folder + QLatin1Char('/') + texture.base;
    if (!images.color.save(base + QStringLiteral("_rgb.jpg"), "JPG", 92)) {
        error = base + QStringLiteral("_rgb.jpg: cannot be written");
        return false;
    }
    const QString maskPath = base + QStringLiteral("_alpha.jpg");
    // The mask file must match the texture's current kind. If a border was redefined as a leak,
    // the mask from an earlier run would otherwise stay beside the new images.
    if (!images.alpha.isNull()) {
        if (!images.alpha.save(maskPath, "JPG", 95)) {
            error = maskPath + QStringLiteral(": cannot be written");
            return false;
        }
    } else if (QFile::exists(maskPath) && !QFile::remove(maskPath)) {
        error = maskPath + QStringLiteral(": a stale mask cannot be removed");
        return false;
    }
    // Twice the chooser's picture, so that it stays sharp on a screen of two device pixels each.
    if (!TextureThumbnail(texture, images, QSize(240, 160))
             .save(base + QStringLiteral("_thumb.png"), "PNG")) {
        error = base + QStringLiteral("_thumb.png: cannot be written");
        return false;
    }
    // The setting is written last, so a failure in the images above does not leave a new setting
    // that refers to them.
    return SaveTextureSettingFile(base + QStringLiteral(".f1s"), texture, error);
}
