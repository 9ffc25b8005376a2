// Fit.cpp — the fitted size in whole numbers, and the scaling a row at a time by stb_image_resize
// 1's box filter: its weights worked out as it works them out (in the same float steps, its edge
// pixels repeated, each scaled pixel's weights made to sum to one), its sums in its order (a
// row across, then into each scaled row it reaches), so that the values are its own.
#include "tone/Fit.h"

#include <algorithm>
#include <cmath>

#include "tone/private/ResizeMath.h"

namespace {

// The box filter as stb gives it for a scale of at most 1: a box one scaled pixel wide seen
// through one picture pixel, so a pixel partly inside weighs by its share.
float BoxKernel(float x, float scale) {
    const float halfScale = scale / 2;
    const float t = 0.5f + halfScale;
    x = std::fabs(x);
    if (x >= t) return 0;
    const float r = 0.5f - halfScale;
    if (x <= r) return 1;
    return (t - x) / scale;
}

float BoxSupport(float scale) {
    return 0.5f + scale / 2;
}

}  // namespace

FitSize FittedSize(int width, int height, FitSize limit) {
    if (width <= limit.width && height <= limit.height) return {width, height};
    const long long wide = static_cast<long long>(width) * limit.height;
    const long long tall = static_cast<long long>(height) * limit.width;
    FitSize size;
    if (wide >= tall) {  // the width reaches its limit first
        size.width = limit.width;
        size.height = static_cast<int>((2LL * height * limit.width + width) / (2LL * width));
    } else {
        size.height = limit.height;
        size.width = static_cast<int>((2LL * width * limit.height + height) / (2LL * height));
    }
    size.width = std::clamp(size.width, 1, limit.width);
    size.height = std::clamp(size.height, 1, limit.height);
    return size;
}

GreyImage FitGreyImage(const GreyImage& image, FitSize limit) {
    RowFit fit(image.width, image.height, FittedSize(image.width, image.height, limit));
    for (int y = 0; y < image.height; ++y)
        fit.AddGreyRow(image.value.data() + static_cast<std::size_t>(y) * image.width);
    return fit.TakeGrey();
}

RowFit::Contributors RowFit::MakeContributors(int pictureSize, int scaledSize) {
    Contributors c;
    const float scale = static_cast<float>(scaledSize) / pictureSize;
    c.upscales = scale > 1;
    // Picture pixels one scaled pixel reaches at most, and weights a contributor.
    const int reach = static_cast<int>(
        ResizeCeil(c.upscales ? BoxSupport(1 / scale) * 2 : BoxSupport(scale) * 2 / scale));
    c.width = static_cast<int>(ResizeCeil(BoxSupport(c.upscales ? 1 / scale : scale) * 2));
    c.margin = reach / 2;
    const int count = c.upscales ? scaledSize : pictureSize + 2 * c.margin;
    c.first.assign(static_cast<std::size_t>(count), 0);
    c.last.assign(static_cast<std::size_t>(count), 0);
    // A contributor may write one weight past its own (the next one's first, which that one then
    // writes); the last has room for it.
    c.weights.assign(static_cast<std::size_t>(count + 1) * c.width + 1, 0.0f);
    auto weight = [&](int n, int i) -> float& {
        return c.weights[static_cast<std::size_t>(n) * c.width + i];
    };
    if (c.upscales) {
        const float radius = BoxSupport(1 / scale) * scale;  // in scaled pixels
        for (int n = 0; n < count; ++n) {
            const float centre = static_cast<float>(n) + 0.5f;
            const float lower = (centre - radius) / scale;
            const float upper = (centre + radius) / scale;
            const float inCentre = centre / scale;
            int first = static_cast<int>(ResizeFloor(lower + 0.5));
            const int last = std::min(static_cast<int>(ResizeFloor(upper - 0.5)), first + c.width);
            c.first[n] = first;
            c.last[n] = last;
            float total = 0;
            for (int i = 0; i <= last - first; ++i) {
                const float pixelCentre = static_cast<float>(i + first) + 0.5f;
                weight(n, i) = BoxKernel(inCentre - pixelCentre, 1 / scale);
                if (i == 0 && weight(n, i) == 0) {  // no weight: the range starts after it
                    c.first[n] = ++first;
                    --i;
                    continue;
                }
                total += weight(n, i);
            }
            const float share = 1 / total;
            for (int i = 0; i <= last - first; ++i) weight(n, i) *= share;
            for (int i = last - first; i >= 0 && weight(n, i) == 0; --i)
                c.last[n] = c.first[n] + i - 1;
        }
        return c;
    }
    const float radius = BoxSupport(scale) / scale;  // in picture pixels
    for (int n = 0; n < count; ++n) {
        const float centre = static_cast<float>(n - c.margin) + 0.5f;
        const float lower = (centre - radius) * scale;
        const float upper = (centre + radius) * scale;
        const float outCentre = centre * scale;
        const int first = static_cast<int>(ResizeFloor(lower + 0.5));
        const int last = std::min(static_cast<int>(ResizeFloor(upper - 0.5)), first + c.width);
        c.first[n] = first;
        c.last[n] = last;
        for (int i = 0; i <= last - first; ++i) {
            const float x = static_cast<float>(i + first) + 0.5f - outCentre;
            weight(n, i) = BoxKernel(x, scale) * scale;
        }
        for (int i = last - first; i >= 0 && weight(n, i) == 0; --i) c.last[n] = first + i - 1;
    }
    // Each scaled pixel's weights made to sum to one, over the contributors in order.
    for (int i = 0; i < scaledSize; ++i) {
        float total = 0;
        for (int n = 0; n < count && i >= c.first[n]; ++n)
            if (i <= c.last[n]) total += weight(n, i - c.first[n]);
        const float share = 1 / total;
        for (int n = 0; n < count && i >= c.first[n]; ++n)
            if (i <= c.last[n]) weight(n, i - c.first[n]) *= share;
    }
    // Leading weights of nothing, and scaled pixels before the first, dropped.
    for (int n = 0; n < count; ++n) {
        int skip = 0;
        const std::size_t left = c.weights.size() - static_cast<std::size_t>(n) * c.width;
        while (static_cast<std::size_t>(skip) < left && weight(n, skip) == 0) ++skip;
        c.first[n] += skip;
        while (c.first[n] < 0) {
            ++c.first[n];
            ++skip;
        }
        const int kept = std::min(c.width, c.last[n] - c.first[n] + 1);
        for (int i = 0; i < kept && i + skip < c.width; ++i) weight(n, i) = weight(n, i + skip);
    }
    for (int n = 0; n < count; ++n) c.last[n] = std::min(c.last[n], scaledSize - 1);
    return c;
}

RowFit::RowFit(int width, int height, FitSize size)
    : width_(width),
      height_(height),
      size_(size),
      same_(size.width == width && size.height == height) {
    if (same_) return;
    across_ = MakeContributors(width, size.width);
    down_ = MakeContributors(height, size.height);
    // One more value past the margins: a 0, which the padding of the sums across takes.
    const int zero = width + 2 * across_.margin;
    decoded_.assign(static_cast<std::size_t>(zero) + 1, 0.0f);
    row_.resize(static_cast<std::size_t>(size.width));
    if (!across_.upscales) {
        // Each scaled pixel's terms in the order stb adds them (the picture's pixels from left to
        // right), a step of every scaled pixel at a time: the sums run side by side, each in its
        // own order. A pixel with fewer terms starts with terms 0 x 0, which leave its sum 0.
        const Contributors& c = across_;
        std::vector<int> terms(static_cast<std::size_t>(size.width), 0);
        for (std::size_t n = 0; n < c.first.size(); ++n)
            for (int k = c.first[n]; k <= c.last[n]; ++k) ++terms[k];
        steps_ = *std::max_element(terms.begin(), terms.end());
        const std::size_t slots = static_cast<std::size_t>(steps_) * size.width;
        termPixel_.assign(slots, zero);
        termWeight_.assign(slots, 0.0f);
        for (int& next : terms) next = steps_ - next;  // each pixel's first step
        for (std::size_t n = 0; n < c.first.size(); ++n)
            for (int k = c.first[n]; k <= c.last[n]; ++k) {
                const std::size_t slot = static_cast<std::size_t>(terms[k]++) * size.width + k;
                termPixel_[slot] = static_cast<int>(n);
                termWeight_[slot] =
                    c.weights[n * c.width + static_cast<std::size_t>(k - c.first[n])];
            }
    }
    sums_.assign(static_cast<std::size_t>(size.width) * size.height, 0.0f);
    if (down_.upscales) {
        neededFrom_.resize(static_cast<std::size_t>(size.height) + 1, height);
        for (int y = size.height - 1; y >= 0; --y)
            neededFrom_[y] =
                std::min(neededFrom_[y + 1], std::clamp(down_.first[y], 0, height - 1));
    }
}

void RowFit::AddRow(const float* values) {
    if (same_) {
        sums_.insert(sums_.end(), values, values + width_);
        return;
    }
    std::copy_n(values, width_, decoded_.begin() + across_.margin);
    Add();
}

void RowFit::AddGreyRow(const uint8_t* greys) {
    if (same_) {
        greys_.insert(greys_.end(), greys, greys + width_);
        return;
    }
    float* row = decoded_.data() + across_.margin;
    for (int x = 0; x < width_; ++x) row[x] = static_cast<float>(greys[x]) / 255.0f;
    Add();
}

void RowFit::Add() {
    if (rows_ >= height_) return;
    const int row = rows_++;
    // The border pixels repeated into the margins.
    const int margin = across_.margin;
    std::fill_n(decoded_.begin(), margin, decoded_[margin]);
    std::fill_n(decoded_.begin() + margin + width_, margin, decoded_[margin + width_ - 1]);
    // Across: a picture pixel into the scaled pixels it reaches, or a scaled pixel from the
    // picture pixels it takes.
    std::fill(row_.begin(), row_.end(), 0.0f);
    const Contributors& c = across_;
    if (c.upscales) {
        for (int x = 0; x < size_.width; ++x) {
            const float* weight = c.weights.data() + static_cast<std::size_t>(x) * c.width;
            for (int k = c.first[x]; k <= c.last[x]; ++k)
                row_[x] += decoded_[k + c.margin] * *weight++;
        }
    } else {
        const int width = size_.width;
        for (int step = 0; step < steps_; ++step) {
            const int* pixel = termPixel_.data() + static_cast<std::size_t>(step) * width;
            const float* weight = termWeight_.data() + static_cast<std::size_t>(step) * width;
            for (int k = 0; k < width; ++k) row_[k] += decoded_[pixel[k]] * weight[k];
        }
    }
    if (down_.upscales) {
        held_.push_back(row_);
        SumUp();
        return;
    }
    // The picture's first and last rows are also the rows of the margins above and below it.
    const int from = row == 0 ? -down_.margin : row;
    const int to = row == height_ - 1 ? row + down_.margin : row;
    for (int y = from; y <= to; ++y) Down(y);
}

void RowFit::Down(int row) {
    const int n = row + down_.margin;
    const float* weight = down_.weights.data() + static_cast<std::size_t>(n) * down_.width;
    for (int k = down_.first[n]; k <= down_.last[n]; ++k) {
        const float w = weight[k - down_.first[n]];
        float* sum = sums_.data() + static_cast<std::size_t>(k) * size_.width;
        for (int x = 0; x < size_.width; ++x) sum[x] += row_[x] * w;
    }
}

void RowFit::SumUp() {
    while (nextUp_ < size_.height && std::clamp(down_.last[nextUp_], 0, height_ - 1) < rows_) {
        const int y = nextUp_++;
        const float* weight = down_.weights.data() + static_cast<std::size_t>(y) * down_.width;
        float* sum = sums_.data() + static_cast<std::size_t>(y) * size_.width;
        for (int k = down_.first[y]; k <= down_.last[y]; ++k) {
            const std::vector<float>& taken = held_[std::clamp(k, 0, height_ - 1) - heldFirst_];
            const float w = *weight++;
            for (int x = 0; x < size_.width; ++x) sum[x] += taken[x] * w;
        }
    }
    while (!held_.empty() && heldFirst_ < neededFrom_[nextUp_]) {
        held_.pop_front();
        ++heldFirst_;
    }
}

LightImage RowFit::TakeLight() {
    return {size_.width, size_.height, std::move(sums_)};
}

GreyImage RowFit::TakeGrey() {
    if (same_) return {size_.width, size_.height, std::move(greys_)};
    GreyImage image{size_.width, size_.height, std::vector<uint8_t>(sums_.size())};
    // As stb rounds a value to 8 bits: held to 0..1, then to the nearest step (the half in double).
    for (std::size_t p = 0; p < sums_.size(); ++p) {
        const float value = std::clamp(sums_[p], 0.0f, 1.0f);
        image.value[p] = static_cast<uint8_t>(static_cast<int>(value * 255.0f + 0.5));
    }
    return image;
}
