// SearchHalftone.cpp — direct binary search over the calculator's screen. The eye's blur is a
// Gaussian of EyeBlur pixels, cut at Reach pixels (two deviations), with the picture's edge
// pixels repeated past its sides; it is separable, so every weight is a product of two axis
// weights worked out once. The search runs twice: on the blurred linear light, where the change of
// the error by a toggle or a swap is a closed form of one correlation kept up to date (a handful of
// operations a candidate), then on the blurred CIE lightness, each candidate's change summed over
// the few blurred pixels it reaches. Only pixels near a change of the last pass are tried again;
// one walk over the pixels serves both stages, each pricing and taking its candidates its own way.
#include "tone/SearchHalftone.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace {

constexpr int Reach = 2;             // the blur's radius in pixels
constexpr int Span = 2 * Reach + 1;  // outputs one pixel reaches along an axis
constexpr int Pair = 4 * Reach + 1;  // pixels whose blurs overlap along an axis
constexpr int Block = 4;             // pixels a side of the blocks marked for another try

// e to the x for the blur's weights, at compile time (no libm): the series of e^(x/16), squared
// four times.
constexpr double Exp(double x) {
    const double small = x / 16;
    double term = 1, sum = 1;
    for (int n = 1; n < 20; ++n) sum += term *= small / n;
    for (int n = 0; n < 4; ++n) sum *= sum;
    return sum;
}

// The blur's weights along an axis, summing to 1.
constexpr std::array<float, Span> Gauss() {
    std::array<double, Span> weight{};
    double sum = 0;
    for (int k = -Reach; k <= Reach; ++k)
        sum += weight[k + Reach] = Exp(-0.5 * k * k / (double{EyeBlur} * EyeBlur));
    std::array<float, Span> gauss{};
    for (int k = 0; k < Span; ++k) gauss[k] = static_cast<float>(weight[k] / sum);
    return gauss;
}

// One axis of the blur: how much input p gives to output p + d - Reach, and the correlation of
// the blurs of inputs p and p + d - 2 * Reach.
struct Axis {
    int size = 0;
    std::vector<std::array<float, Span>> give;
    std::vector<std::array<float, Pair>> overlap;

    explicit Axis(int n) : size(n), give(n), overlap(n) {
        constexpr std::array<float, Span> gauss = Gauss();
        for (auto& row : give) row.fill(0);
        for (int out = 0; out < n; ++out)
            for (int k = -Reach; k <= Reach; ++k) {
                const int in = std::clamp(out + k, 0, n - 1);
                give[in][out - in + Reach] += gauss[k + Reach];
            }
        for (int p = 0; p < n; ++p) {
            overlap[p].fill(0);
            for (int d = 0; d < Pair; ++d) {
                const int q = p + d - 2 * Reach;
                if (q < 0 || q >= n) continue;
                float sum2 = 0;
                for (int e = 0; e < Span; ++e) {
                    const int out = p + e - Reach;
                    const int f = out - q + Reach;
                    if (out >= 0 && out < n && f >= 0 && f < Span) sum2 += give[p][e] * give[q][f];
                }
                overlap[p][d] = sum2;
            }
        }
    }
    // Whether input p's weights are those of every pixel far from the picture's edges.
    bool InnerGive(int p) const { return p >= Reach && p < size - Reach; }
    bool InnerOverlap(int p) const { return p >= 3 * Reach && p < size - 3 * Reach; }
    const float* InnerGives() const { return give[size / 2].data(); }
    const float* InnerOverlaps() const { return overlap[size / 2].data(); }
    float Give(int in, int out) const {
        const int d = out - in + Reach;
        return d >= 0 && d < Span ? give[in][d] : 0.0f;
    }
    float Overlap(int p, int q) const {
        const int d = q - p + 2 * Reach;
        return d >= 0 && d < Pair ? overlap[p][d] : 0.0f;
    }
};

// The natural logarithm of x > 0, at compile time: x = m 2^e with m in [0.5, 1), then the series
// of atanh((m - 1) / (m + 1)).
constexpr double Log(double x) {
    int e = 0;
    while (x >= 1) x /= 2, ++e;
    while (x < 0.5) x *= 2, --e;
    const double t = (x - 1) / (x + 1), t2 = t * t;
    double power = t, sum = 0;
    for (int n = 1; n < 60; n += 2) sum += power / n, power *= t2;
    return 2 * sum + e * 0.69314718055994530942;
}

// The cube root of y in (0, 1], at compile time, by Newton's steps from above.
constexpr double CubeRoot(double y) {
    double x = 1;
    for (int n = 0; n < 60; ++n) {
        const double next = (2 * x + y / (x * x)) / 3;
        if (next >= x) break;
        x = next;
    }
    return x;
}

// HalftoneAim's power below the first level (SearchHalftone.h says why): on photographs it
// trades about 1 L* of lightness error for 0.04 of SSIM, both of the blurred screen.
constexpr double Lift = 1.14;

// Tables of linear light 0 .. 1 in Steps even steps, worked out at compile time: CIE lightness
// (L*), its steps below 0.06 L*, and the light the search aims at.
constexpr int Steps = 16384;
struct Tables {
    std::array<float, Steps + 1> lightness{};
    std::array<float, Steps + 1> lifted{};
};
constexpr Tables MakeTables() {
    Tables tables;
    for (int n = 0; n <= Steps; ++n) {
        const double y = static_cast<double>(n) / Steps;
        tables.lightness[n] =
            static_cast<float>(y > 216.0 / 24389 ? 116 * CubeRoot(y) - 16 : 24389.0 / 27 * y);
        tables.lifted[n] = static_cast<float>(n == 0 ? 0 : Exp(Log(y) / Lift));
    }
    return tables;
}
constexpr Tables Table = MakeTables();

// The table's entry for light y, clamped to 0 .. 1.
float Look(const std::array<float, Steps + 1>& table, float y) {
    return table[static_cast<int>(std::clamp(y, 0.0f, 1.0f) * Steps + 0.5f)];
}

// Four floats added or multiplied at once, each rounded as one alone is.
using Four = float __attribute__((vector_size(16)));
Four LoadFour(const float* at) {
    Four four;
    std::memcpy(&four, at, sizeof four);
    return four;
}

// to[x] += w * from[x] for x below n.
void AddScaled(float* to, const float* from, float w, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const Four sum = LoadFour(to + x) + w * LoadFour(from + x);
        std::memcpy(to + x, &sum, sizeof sum);
    }
    for (; x < n; ++x) to[x] += w * from[x];
}

// to[x] += weight[x] * from[x] for x below n.
void AddProducts(float* to, const float* from, const float* weight, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const Four sum = LoadFour(to + x) + LoadFour(weight + x) * LoadFour(from + x);
        std::memcpy(to + x, &sum, sizeof sum);
    }
    for (; x < n; ++x) to[x] += weight[x] * from[x];
}

// The blocks of pixels to try in this pass and the next.
class Marks {
public:
    Marks(int width, int height)
        : across_((width + Block - 1) / Block),
          now_(static_cast<std::size_t>(across_) * ((height + Block - 1) / Block), 1),
          next_(now_.size(), 0),
          down_((height + Block - 1) / Block) {}

    bool Try(int x, int y) const {
        const std::size_t at = static_cast<std::size_t>(y / Block) * across_ + x / Block;
        return now_[at] != 0 || next_[at] != 0;
    }
    // A change at x, y: every pixel whose candidates it alters is tried again.
    void Changed(int x, int y, int reach) {
        const int x0 = std::max(0, (x - reach) / Block),
                  x1 = std::min(across_ - 1, (x + reach) / Block);
        const int y0 = std::max(0, (y - reach) / Block),
                  y1 = std::min(down_ - 1, (y + reach) / Block);
        for (int by = y0; by <= y1; ++by)
            for (int bx = x0; bx <= x1; ++bx)
                next_[static_cast<std::size_t>(by) * across_ + bx] = 1;
        any_ = true;
    }
    // Ends a pass: false when it changed nothing.
    bool Turn() {
        now_.swap(next_);
        std::fill(next_.begin(), next_.end(), 0);
        const bool any = any_;
        any_ = false;
        return any;
    }

private:
    int across_;
    std::vector<uint8_t> now_, next_;
    int down_;
    bool any_ = false;
};

// The neighbours a pixel swaps with: each pair of neighbours is tried once a pass.
constexpr int Swaps = 4;
constexpr int Neighbours[Swaps][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
// The lightness stage tries only candidates whose linear error rises by less than a share of the
// change's own weight: the rest seldom lower the lightness error, and skipping them saves most of
// the stage's time. The share is larger where the blurred light is dark, where lightness bends
// most from light and the changes that lower its error raise the linear one most.
constexpr float DarkSlack = 0.5f;
constexpr float BrightSlack = 0.05f;
constexpr float DarkLight = 0.08f;
// Passes of the stages: later ones gain little.
constexpr int LinearPasses = 2;
constexpr int LightnessPasses = 3;

struct Search {
    const LightImage& target;  // the light the search aims at
    const float* levelLight;
    int levelCount;
    std::vector<uint8_t>& levels;
    int width;
    int height;
    Axis ax;
    Axis ay;

    std::vector<float> corr;  // the error's correlation with the blur's overlap

    Search(const LightImage& aim, const float* light, int count, std::vector<uint8_t>& out)
        : target(aim),
          levelLight(light),
          levelCount(count),
          levels(out),
          width(aim.width),
          height(aim.height),
          ax(aim.width),
          ay(aim.height) {}

    std::size_t At(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }

    // The overlap of pixel x, y's blur with its own.
    float Self(int x, int y) const { return ax.overlap[x][2 * Reach] * ay.overlap[y][2 * Reach]; }
    // The linear error's change when pixel x, y gains `a` of light and, for n >= 0, its
    // neighbour n loses it.
    float LinearPrice(int x, int y, int n, float a) const {
        const std::size_t p = At(x, y);
        if (n < 0) return 2 * a * corr[p] + a * a * Self(x, y);
        const int dx = Neighbours[n][0], dy = Neighbours[n][1];
        const float common = ax.overlap[x][2 * Reach + dx] * ay.overlap[y][2 * Reach + dy];
        return 2 * a * (corr[p] - corr[At(x + dx, y + dy)]) +
               a * a * (Self(x, y) + Self(x + dx, y + dy) - 2 * common);
    }
    // The linear error's change by that change alone, from an error of nothing.
    float OwnPrice(int x, int y, int n, float a) const {
        return a * a *
               (n < 0 ? Self(x, y) : Self(x, y) + Self(x + Neighbours[n][0], y + Neighbours[n][1]));
    }
    void Change(int x, int y, float amount) {
        if (ax.InnerOverlap(x) && ay.InnerOverlap(y)) {
            // Far from the edges the weights are the same for every pixel, a row at a time.
            const float* kx = ax.InnerOverlaps();
            const float* ky = ay.InnerOverlaps();
            for (int v = 0; v < Pair; ++v) {
                float* row = &corr[At(x - 2 * Reach, y - 2 * Reach + v)];
                AddScaled(row, kx, amount * ky[v], Pair);
            }
            return;
        }
        for (int v = std::max(0, y - 2 * Reach); v <= std::min(height - 1, y + 2 * Reach); ++v) {
            const float wy = amount * ay.Overlap(y, v);
            for (int u = std::max(0, x - 2 * Reach); u <= std::min(width - 1, x + 2 * Reach); ++u)
                corr[At(u, v)] += wy * ax.Overlap(x, u);
        }
    }

    // Blurs `values` (one per pixel) into `out`: input q of an axis gives weight `row(axis, q)[k]`
    // to output q + k - R, each input spread over its outputs a row at a time.
    template <int R, typename Row>
    void Blur(const std::vector<float>& values, std::vector<float>& out, Row row) const {
        // Across, a row's weights of each k side by side: output q + k - R gains from inputs q in
        // rising order as k falls, the order of spreading each input in turn.
        std::vector<float> columns(static_cast<std::size_t>(2 * R + 1) * width);
        for (int q = 0; q < width; ++q)
            for (int k = 0; k <= 2 * R; ++k)
                columns[static_cast<std::size_t>(k) * width + q] = row(ax, q)[k];
        std::vector<float> rows(values.size(), 0.0f);
        for (int y = 0; y < height; ++y) {
            const float* in = &values[At(0, y)];
            float* across = &rows[At(0, y)];
            for (int k = 2 * R; k >= 0; --k) {
                const int first = std::max(0, R - k), end = std::min(width, width + R - k);
                if (first < end)
                    AddProducts(across + first + k - R, in + first,
                                &columns[static_cast<std::size_t>(k) * width + first], end - first);
            }
        }
        out.assign(values.size(), 0.0f);
        for (int q = 0; q < height; ++q) {
            const float* weight = row(ay, q);
            const float* in = &rows[At(0, q)];
            for (int k = std::max(0, R - q); k <= std::min(2 * R, height - 1 - q + R); ++k)
                AddScaled(&out[At(0, q + k - R)], in, weight[k], width);
        }
    }

    // The passes of a stage over the pixels still marked: each pixel's other levels and its swaps
    // with its neighbours are priced by `price(x, y, n, a)` (the error's change when x, y gains
    // light `a` and, for n >= 0, neighbour n loses it), and the one that lowers the error most, by
    // more than `least`, is taken: `take` with the same arguments first, then the levels and the
    // linear correlation.
    template <typename Price, typename Take>
    void Walk(int passes, float least, Price price, Take take) {
        Marks marks(width, height);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    if (!marks.Try(x, y)) continue;
                    const std::size_t p = At(x, y);
                    const int own = levels[p];
                    float best = -least;
                    int bestLevel = -1, bestN = -1;
                    for (int k = 0; k < levelCount; ++k) {
                        if (k == own) continue;
                        const float delta = price(x, y, -1, levelLight[k] - levelLight[own]);
                        if (delta < best) best = delta, bestLevel = k;
                    }
                    for (int n = 0; n < Swaps; ++n) {
                        const int u = x + Neighbours[n][0], v = y + Neighbours[n][1];
                        if (u < 0 || u >= width || v >= height) continue;
                        const int theirs = levels[At(u, v)];
                        if (theirs == own) continue;
                        const float delta = price(x, y, n, levelLight[theirs] - levelLight[own]);
                        if (delta < best) best = delta, bestLevel = theirs, bestN = n;
                    }
                    if (bestLevel < 0) continue;
                    const float a = levelLight[bestLevel] - levelLight[own];
                    take(x, y, bestN, a);
                    Change(x, y, a);
                    if (bestN >= 0) {
                        const int u = x + Neighbours[bestN][0], v = y + Neighbours[bestN][1];
                        Change(u, v, -a);
                        levels[At(u, v)] = static_cast<uint8_t>(own);
                    }
                    levels[p] = static_cast<uint8_t>(bestLevel);
                    marks.Changed(x, y, 2 * Reach + (bestN >= 0 ? 1 : 0));
                }
            if (!marks.Turn()) break;
        }
    }

    // The linear stage: the error is sum (blur(object - target))^2. Its correlation with the
    // blur's overlap, kept in `corr`, gives each candidate's change in closed form.
    void Linear(int passes) {
        {
            std::vector<float> error(levels.size());
            for (std::size_t p = 0; p < levels.size(); ++p)
                error[p] = levelLight[levels[p]] - target.light[p];
            Blur<2 * Reach>(error, corr, [](const Axis& a, int q) { return a.overlap[q].data(); });
        }
        const auto price = [&](int x, int y, int n, float a) { return LinearPrice(x, y, n, a); };
        Walk(passes, 1e-7f, price, [](int, int, int, float) {});
    }

    // The lightness stage: the error is sum (L*(blur(object)) - L*(blur(target)))^2, each
    // candidate's change summed over the blurred pixels it reaches.
    void Perceptual(int passes) {
        const auto give = [](const Axis& a, int q) { return a.give[q].data(); };
        // The blurred object and the blurred target's lightness, each blur's input let go once
        // done (a large object holds several of them).
        std::vector<float> blurred, aim;
        {
            std::vector<float> shown(levels.size());
            for (std::size_t p = 0; p < levels.size(); ++p) shown[p] = levelLight[levels[p]];
            Blur<Reach>(shown, blurred, give);
        }
        Blur<Reach>(target.light, aim, give);
        std::vector<float> cost(levels.size());
        for (std::size_t p = 0; p < levels.size(); ++p) {
            aim[p] = Look(Table.lightness, aim[p]);
            const float d = Look(Table.lightness, blurred[p]) - aim[p];
            cost[p] = d * d;
        }
        // A candidate's outputs: a window of at most (Span + 1) squared pixels, and the light each
        // gains for each unit that x, y gains (its neighbour, if any, losing as much). Far from the
        // edges these shifts are the same for every pixel: one for a toggle, one for each swap.
        constexpr int Window = Span + 1;
        using Shifts = std::array<float, Window * Window>;
        std::array<Shifts, Swaps + 1> inner{};
        const float* kx = ax.InnerGives();
        const float* ky = ay.InnerGives();
        for (int n = -1; n < Swaps; ++n) {
            const int dx = n < 0 ? 0 : Neighbours[n][0], dy = n < 0 ? 0 : Neighbours[n][1];
            Shifts& shift = inner[n + 1];
            for (int j = 0; j < Span; ++j)
                for (int i = 0; i < Span; ++i) {
                    shift[j * Window + i + std::max(0, -dx)] += ky[j] * kx[i];
                    if (n >= 0) shift[(j + dy) * Window + i + std::max(0, dx)] -= ky[j] * kx[i];
                }
        }
        Shifts edge{};
        int wx = 0, wy = 0, ww = 0, wh = 0;
        const float* shift = nullptr;
        // Opens the window of x, y and its neighbour n (-1 for none).
        const auto open = [&](int x, int y, int n) {
            const int u = n < 0 ? x : x + Neighbours[n][0], v = n < 0 ? y : y + Neighbours[n][1];
            if (ax.InnerGive(x) && ax.InnerGive(u) && ay.InnerGive(y) && ay.InnerGive(v)) {
                wx = std::min(x, u) - Reach, wy = y - Reach;
                ww = Span + (u - x < 0 ? x - u : u - x), wh = Span + v - y;
                shift = inner[n + 1].data();
                return;
            }
            wx = std::max(0, std::min(x, u) - Reach), wy = std::max(0, y - Reach);
            ww = std::min(width - 1, std::max(x, u) + Reach) - wx + 1;
            wh = std::min(height - 1, v + Reach) - wy + 1;
            edge.fill(0);
            const auto add = [&](int px, int py, float amount) {
                for (int j = std::max(wy, py - Reach); j <= std::min(wy + wh - 1, py + Reach); ++j)
                    for (int i = std::max(wx, px - Reach); i <= std::min(wx + ww - 1, px + Reach);
                         ++i)
                        edge[(j - wy) * Window + (i - wx)] +=
                            amount * ay.Give(py, j) * ax.Give(px, i);
            };
            add(x, y, 1);
            if (n >= 0) add(u, v, -1);
            shift = edge.data();
        };
        const auto price = [&](int x, int y, int n, float a) {
            const float slack = blurred[At(x, y)] < DarkLight ? DarkSlack : BrightSlack;
            if (LinearPrice(x, y, n, a) > slack * OwnPrice(x, y, n, a)) return 0.0f;
            open(x, y, n);
            float sum = 0;
            for (int j = 0; j < wh; ++j) {
                const std::size_t row = At(wx, wy + j);
                for (int i = 0; i < ww; ++i) {
                    const float light = blurred[row + i] + a * shift[j * Window + i];
                    const float d = Look(Table.lightness, light) - aim[row + i];
                    sum += d * d - cost[row + i];
                }
            }
            return sum;
        };
        const auto take = [&](int x, int y, int n, float a) {
            open(x, y, n);
            for (int j = 0; j < wh; ++j) {
                const std::size_t row = At(wx, wy + j);
                for (int i = 0; i < ww; ++i) {
                    blurred[row + i] += a * shift[j * Window + i];
                    const float d = Look(Table.lightness, blurred[row + i]) - aim[row + i];
                    cost[row + i] = d * d;
                }
            }
        };
        Walk(passes, 1e-4f, price, take);
    }
};

float Distance(float a) {
    return a < 0 ? -a : a;
}

}  // namespace

std::vector<uint8_t> DiffuseLight(const LightImage& image, const float* levelLight, int levelCount,
                                  bool atkinson) {
    struct Weight {
        int ahead;  // columns in the direction of the row's walk
        int down;   // rows below
        float share;
    };
    static constexpr Weight FloydSteinberg[] = {
        {1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16}};
    // Atkinson's: an eighth to each of six neighbours, a quarter of the error dropped.
    static constexpr Weight Atkinson[] = {{1, 0, 0.125f}, {2, 0, 0.125f}, {-1, 1, 0.125f},
                                          {0, 1, 0.125f}, {1, 1, 0.125f}, {0, 2, 0.125f}};
    const std::span<const Weight> weights =
        atkinson ? std::span<const Weight>(Atkinson) : std::span<const Weight>(FloydSteinberg);
    const int width = image.width;
    constexpr int Margin = 2;  // columns of error on each side that fall off the picture
    const std::size_t span = static_cast<std::size_t>(width) + 2 * Margin;
    std::vector<uint8_t> levels(static_cast<std::size_t>(width) * image.height);
    // The error of this row and the two below, rotated as the rows go by.
    std::vector<float> error(3 * span, 0.0f);
    for (int y = 0; y < image.height; ++y) {
        float* rows[3];
        for (int k = 0; k < 3; ++k) rows[k] = error.data() + ((y + k) % 3) * span + Margin;
        const bool forward = y % 2 == 0;
        for (int step = 0; step < width; ++step) {
            const int x = forward ? step : width - 1 - step;
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const float wanted = image.light[at] + rows[0][x];
            int level = 0;
            for (int k = 1; k < levelCount; ++k)
                if (Distance(levelLight[k] - wanted) < Distance(levelLight[level] - wanted))
                    level = k;
            levels[at] = static_cast<uint8_t>(level);
            const float rest = wanted - levelLight[level];
            for (const Weight& weight : weights)
                rows[weight.down][forward ? x + weight.ahead : x - weight.ahead] +=
                    rest * weight.share;
        }
        std::fill(rows[0] - Margin, rows[0] - Margin + span, 0.0f);
    }
    return levels;
}

float HalftoneAim(float light, float firstLevel) {
    return light < firstLevel ? firstLevel * Look(Table.lifted, light / firstLevel) : light;
}

namespace {

LightImage Aimed(const LightImage& image, float firstLevel) {
    LightImage aimed{image.width, image.height, std::vector<float>(image.light.size())};
    for (std::size_t p = 0; p < image.light.size(); ++p)
        aimed.light[p] = HalftoneAim(image.light[p], firstLevel);
    return aimed;
}

void Improve(const LightImage& aimed, const float* levelLight, int levelCount,
             std::vector<uint8_t>& levels, int passes) {
    Search search(aimed, levelLight, levelCount, levels);
    search.Linear(std::min(passes, LinearPasses));
    search.Perceptual(std::min(passes, LightnessPasses));
}

}  // namespace

void SearchHalftone(const LightImage& target, const float* levelLight, int levelCount,
                    std::vector<uint8_t>& levels, int passes) {
    if (target.width <= 0 || target.height <= 0 || levelCount < 2) return;
    Improve(Aimed(target, levelLight[1]), levelLight, levelCount, levels, passes);
}

std::vector<uint8_t> SearchLevels(const LightImage& image, const float* levelLight,
                                  int levelCount) {
    if (image.width <= 0 || image.height <= 0 || levelCount < 2)
        return DiffuseLight(image, levelLight, levelCount);
    const LightImage aimed = Aimed(image, levelLight[1]);
    std::vector<uint8_t> levels = DiffuseLight(aimed, levelLight, levelCount);
    Improve(aimed, levelLight, levelCount, levels, 12);
    return levels;
}
