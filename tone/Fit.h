// Fit.h — fitting a picture to the calculator's screen: scaled down, aspect kept, by area
// averaging (stb_image_resize's box filter, rebuilt to take the rows as they come), before its
// tones are chosen.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "tone/Dither.h"
#include "tone/SearchHalftone.h"

struct FitSize {
    int width = 0;
    int height = 0;
    bool operator==(const FitSize&) const = default;
};

// The size of a width x height picture scaled down, aspect kept, to lie within limit (each side
// rounded to the nearest pixel, at least 1); the picture's own size when it already lies within.
FitSize FittedSize(int width, int height, FitSize limit);

// The picture scaled to FittedSize, each pixel the mean of the area it covers; the picture as it
// is when it already fits. Throws std::bad_alloc when memory runs out.
GreyImage FitGreyImage(const GreyImage& image, FitSize limit);

// A width x height picture scaled to `size` (aspect as it comes) as its rows come, top first:
// each row scaled across, then added into the rows of the scaled picture it covers, each pixel the
// mean of the area it covers. The weights, the edges (the picture's border pixels repeated) and
// the order of the sums are those of stb_image_resize 1's box filter, so the values are the ones
// it gives for the whole picture; the scaled picture and a row or two are all that is held. A
// picture that has that size already is kept as it comes. Throws std::bad_alloc when memory runs
// out.
class RowFit {
public:
    RowFit(int width, int height, FitSize size);

    // Takes the next row's `width` values, as they are (light).
    void AddRow(const float* values);
    // Takes the next row's `width` greys 0..255 (as value / 255, as stb takes 8-bit values).
    void AddGreyRow(const uint8_t* greys);
    // The scaled picture, once every row was added.
    LightImage TakeLight();
    // The scaled picture of grey rows, each value rounded back to 0..255.
    GreyImage TakeGrey();

private:
    // The pixels one side of the picture (its columns or its rows) gives the scaled one's: for
    // each contributor the first and last pixel it reaches and their weights. Scaling down, a
    // contributor is a picture pixel (margins included) and reaches scaled pixels; scaling up, it
    // is a scaled pixel and reaches picture pixels.
    struct Contributors {
        bool upscales = false;
        int width = 0;   // weights a contributor
        int margin = 0;  // picture pixels past each edge (its border pixel repeated)
        std::vector<int> first;
        std::vector<int> last;       // below first: none
        std::vector<float> weights;  // `width` a contributor, and room past the last
    };
    static Contributors MakeContributors(int pictureSize, int scaledSize);
    void Add();          // the row in decoded_ (between its margins) as the next row
    void Down(int row);  // row_ added into the scaled rows picture row `row` reaches (margins too)
    void SumUp();        // scaling up: the scaled rows whose picture rows have all come

    int width_;
    int height_;
    FitSize size_;
    bool same_;     // the picture has that size: kept as it comes
    int rows_ = 0;  // rows added
    Contributors across_;
    Contributors down_;
    std::vector<float> decoded_;  // the row, `across_.margin` border pixels repeated each side
    // Scaling down across: step by step, for each scaled pixel the picture pixel (in decoded_)
    // and the weight of its term.
    int steps_ = 0;
    std::vector<int> termPixel_;
    std::vector<float> termWeight_;
    std::vector<float> row_;      // the row scaled across
    std::vector<float> sums_;     // the scaled picture
    std::vector<uint8_t> greys_;  // a grey picture of that size already
    // Scaling up: the rows scaled across that scaled rows still to come take, from picture row
    // heldFirst_; the next scaled row to sum; and for each scaled row the first picture row it or
    // a row below it takes.
    std::deque<std::vector<float>> held_;
    int heldFirst_ = 0;
    int nextUp_ = 0;
    std::vector<int> neededFrom_;
};
