// Writes the film table file: 43 colour tables of 17 x 17 x 17 cells (three planes,
// one per output byte B, G, R), then 23 grain-strength blocks of 16 x 16 x 16 cells.
// The looks are described in README.md beside this file.
//
// Only +, -, *, / and comparisons are used on doubles (all exactly rounded under
// IEEE 754), never the mathematics library, so every build writes the same bytes.
//
// Usage: make_film_data <output file>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kGrid = 17;
constexpr int kPlane = kGrid * kGrid * kGrid;
constexpr int kRecord = 3 * kPlane;
constexpr int kRecords = 43;
constexpr int kBlock = 16 * 16 * 16 * 3;
constexpr int kBlocks = 23;
constexpr long kFileSize = long(kRecords) * kRecord + long(kBlocks) * kBlock;
static_assert(kFileSize == 916401, "film table file layout");

struct Rgb
{
    double r, g, b;
};

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

uint8_t toByte(double v)
{
    const double scaled = clamp01(v) * 255.0 + 0.5;
    return uint8_t(int(scaled));
}

double luma(const Rgb &c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Cubic Hermite segment from (x0, y0) to (x1, y1) with end slopes m0 and m1.
double hermite(double x, double x0, double y0, double m0, double x1, double y1, double m1)
{
    const double h = x1 - x0;
    const double t = (x - x0) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1 +
           (t3 - t2) * h * m1;
}

// Monochrome film response: spectral weights, then a tone curve through (0, 0),
// (pivot, mid) and (1, 1) with slopes toe, contrast and shoulder, then the print's
// black and white levels.
struct BwFilm
{
    const char *name;
    double wr, wg, wb;
    double pivot, mid;
    double toe, contrast, shoulder;
    double black, white;
};

// Records 17 to 25 (film table numbers 18 to 26).
const BwFilm kBwFilms[] = {
    {"Kodak BW 400CN", 0.30, 0.59, 0.11, 0.45, 0.45, 0.60, 1.05, 0.50, 0.04, 0.97},
    {"Kodak Tri-X 400", 0.34, 0.52, 0.14, 0.50, 0.46, 0.35, 1.45, 0.70, 0.02, 1.00},
    {"Kodak T-Max 3200", 0.36, 0.50, 0.14, 0.45, 0.48, 0.25, 1.60, 0.45, 0.03, 1.00},
    {"Fuji Neopan Acros 100", 0.22, 0.66, 0.12, 0.50, 0.47, 0.55, 1.30, 0.90, 0.00, 1.00},
    {"Ilford Pan F Plus 50", 0.30, 0.55, 0.15, 0.50, 0.47, 0.30, 1.55, 0.90, 0.00, 1.00},
    {"Ilford XP2", 0.28, 0.60, 0.12, 0.50, 0.52, 0.90, 0.90, 0.55, 0.06, 0.95},
    {"Ilford Delta 400", 0.30, 0.58, 0.12, 0.50, 0.49, 0.50, 1.30, 0.60, 0.02, 0.98},
    {"Ilford HP5 Plus 400", 0.33, 0.55, 0.12, 0.50, 0.52, 0.70, 1.15, 0.55, 0.05, 0.96},
    {"Ilford HPS 800", 0.40, 0.48, 0.12, 0.48, 0.46, 0.40, 1.40, 0.50, 0.04, 0.99},
};

double bwCurve(const BwFilm &f, double x)
{
    const double y = x < f.pivot ? hermite(x, 0.0, 0.0, f.toe, f.pivot, f.mid, f.contrast)
                                 : hermite(x, f.pivot, f.mid, f.contrast, 1.0, 1.0, f.shoulder);
    return f.black + (f.white - f.black) * clamp01(y);
}

Rgb bwLook(const BwFilm &f, const Rgb &c)
{
    const double v = bwCurve(f, f.wr * c.r + f.wg * c.g + f.wb * c.b);
    return {v, v, v};
}

Rgb saturate(const Rgb &c, double amount)
{
    const double y = luma(c);
    return {y + amount * (c.r - y), y + amount * (c.g - y), y + amount * (c.b - y)};
}

// "Chill": cooler white balance, softer saturation, shadows lifted towards teal and a
// gentle roll-off of the highlights.
Rgb chillLook(const Rgb &in)
{
    Rgb c = saturate(in, 0.78);
    c = {c.r * 0.90, c.g * 0.97, c.b * 0.96 + 0.07};
    const double shadow = (1.0 - luma(in)) * (1.0 - luma(in));
    c = {c.r + 0.015 * shadow, c.g + 0.045 * shadow, c.b + 0.060 * shadow};
    auto roll = [](double v) { return v < 0.8 ? v : 0.8 + (v - 0.8) * 0.2 / (0.2 + (v - 0.8)); };
    return {roll(clamp01(c.r)), roll(clamp01(c.g)), roll(clamp01(c.b))};
}

// Sine on [0, pi] after Bhaskara, for the hue turn below.
constexpr double kPi = 3.141592653589793;

double sinApprox(double x)
{
    while (x > kPi)
        x -= 2 * kPi;
    while (x < -kPi)
        x += 2 * kPi;
    const double a = x < 0 ? -x : x;
    const double s = 16 * a * (kPi - a) / (5 * kPi * kPi - 4 * a * (kPi - a));
    return x < 0 ? -s : s;
}

double cosApprox(double x)
{
    return sinApprox(x + kPi / 2);
}

// Turns the colour about the grey axis by theta.
Rgb hueTurn(const Rgb &c, double theta)
{
    const double cs = cosApprox(theta);
    const double sn = sinApprox(theta);
    const double k = (1.0 - cs) / 3.0;
    const double q = sn * 0.5773502691896258; // 1 / sqrt(3)
    return {c.r * (cs + k) + c.g * (k - q) + c.b * (k + q), c.r * (k + q) + c.g * (cs + k) + c.b * (k - q),
            c.r * (k - q) + c.g * (k + q) + c.b * (cs + k)};
}

// "Psychedelic": the hue turns with brightness (60 degrees in the shadows, 240 in the
// highlights) and saturation is pushed hard.
Rgb psychedelicLook(const Rgb &in)
{
    const double y = luma(in);
    Rgb c = hueTurn(in, kPi / 3 + kPi * y);
    c = saturate({clamp01(c.r), clamp01(c.g), clamp01(c.b)}, 1.7);
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
}

template <typename F> void writeTable(std::vector<uint8_t> &out, size_t offset, F look)
{
    for (int i2 = 0; i2 < kGrid; ++i2)
        for (int i1 = 0; i1 < kGrid; ++i1)
            for (int i0 = 0; i0 < kGrid; ++i0) {
                // Coordinate 16 stands for input 256, evaluated at 255.
                auto in = [](int i) { return (i * 16 > 255 ? 255 : i * 16) / 255.0; };
                const Rgb c = look(Rgb{in(i2), in(i1), in(i0)});
                const size_t cell = offset + size_t(i0 + kGrid * i1 + kGrid * kGrid * i2);
                out[cell] = toByte(c.b);
                out[cell + kPlane] = toByte(c.g);
                out[cell + 2 * kPlane] = toByte(c.r);
            }
}

// Grain strength by brightness: floor + (peak - floor) * bump, the bump a parabola
// whose top sits at `centre` (strongest in the mid-tones), squared for sharper films.
struct GrainShape
{
    double peak, floor, centre;
    int sharp;
    double kb, kg, kr; // per-channel scale; equal for the black-and-white films
};

const GrainShape kGrain[kBlocks] = {
    // Colour film grain (blocks 1 to 12): blue layer grainiest, red next.
    {220, 40, 0.45, 1, 1.00, 0.80, 0.90},
    {230, 40, 0.45, 1, 1.00, 0.82, 0.90},
    {235, 45, 0.42, 1, 1.00, 0.78, 0.88},
    {245, 50, 0.40, 1, 1.00, 0.80, 0.92},
    {200, 30, 0.48, 1, 1.00, 0.85, 0.90},
    {210, 35, 0.47, 2, 1.00, 0.80, 0.85},
    {215, 35, 0.46, 2, 1.00, 0.80, 0.90},
    {225, 40, 0.45, 2, 1.00, 0.84, 0.92},
    {230, 45, 0.44, 1, 1.00, 0.80, 0.86},
    {205, 30, 0.50, 1, 1.00, 0.86, 0.90},
    {215, 35, 0.48, 1, 1.00, 0.84, 0.90},
    {240, 50, 0.44, 1, 1.00, 0.80, 0.88},
    // Black-and-white film grain (blocks 13 to 21, used by the nine films in order).
    {200, 30, 0.50, 1, 1, 1, 1}, // BW 400CN: dye clouds, soft and even
    {245, 40, 0.45, 1, 1, 1, 1}, // Tri-X: strong, reaching into the shadows
    {255, 60, 0.40, 1, 1, 1, 1}, // T-Max 3200: coarse everywhere
    {160, 20, 0.52, 2, 1, 1, 1}, // Acros: fine, only in the mid-tones
    {150, 15, 0.55, 2, 1, 1, 1}, // Pan F: finest
    {190, 25, 0.50, 2, 1, 1, 1}, // XP2: chromogenic, clean shadows
    {215, 35, 0.48, 1, 1, 1, 1}, // Delta 400
    {235, 40, 0.46, 1, 1, 1, 1}, // HP5
    {250, 50, 0.42, 1, 1, 1, 1}, // HPS 800
    // Colour film grain (blocks 22 and 23).
    {225, 40, 0.45, 1, 1.00, 0.80, 0.90},
    {205, 30, 0.50, 1, 1.00, 0.86, 0.90},
};

void writeGrain(std::vector<uint8_t> &out, size_t offset, const GrainShape &s)
{
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                const Rgb c{(r * 16 + 8) / 255.0, (g * 16 + 8) / 255.0, (b * 16 + 8) / 255.0};
                const double y = luma(c);
                const double x =
                    y < s.centre ? 0.5 * y / s.centre : 0.5 + 0.5 * (y - s.centre) / (1 - s.centre);
                double bump = 4 * x * (1 - x);
                if (s.sharp == 2)
                    bump *= bump;
                const double m = s.floor + (s.peak - s.floor) * bump;
                const size_t cell = offset + size_t(r * 768 + g * 48 + b * 3);
                out[cell] = toByte(m * s.kb / 255.0);
                out[cell + 1] = toByte(m * s.kg / 255.0);
                out[cell + 2] = toByte(m * s.kr / 255.0);
            }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    // A film curve that falls somewhere would invert tones: refuse to write it.
    for (const BwFilm &f : kBwFilms) {
        double last = -1.0;
        for (int i = 0; i <= 1024; ++i) {
            const double v = bwCurve(f, i / 1024.0);
            if (v < last) {
                std::fprintf(stderr, "%s: tone curve is not monotonic\n", f.name);
                return 1;
            }
            last = v;
        }
    }

    std::vector<uint8_t> data(static_cast<size_t>(kFileSize));

    // Every record no film uses is the identity table.
    for (int r = 0; r < kRecords; ++r)
        writeTable(data, size_t(r) * kRecord, [](const Rgb &c) { return c; });
    for (int i = 0; i < 9; ++i)
        writeTable(data, size_t(17 + i) * kRecord, [i](const Rgb &c) { return bwLook(kBwFilms[i], c); });
    writeTable(data, size_t(26) * kRecord, psychedelicLook);
    writeTable(data, size_t(27) * kRecord, chillLook);

    const size_t grainStart = size_t(kRecords) * kRecord;
    for (int g = 0; g < kBlocks; ++g)
        writeGrain(data, grainStart + size_t(g) * kBlock, kGrain[g]);

    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
