// DirtyRegion.cpp — where the screen changed since a front end last showed it: the devices mark
// rectangles as they write, a front end takes them when it presents.
#include <algorithm>

#include "platform/Machine.h"

namespace {

long Area(const ScreenRect& r) {
    return static_cast<long>(r.right - r.left) * (r.bottom - r.top);
}

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool Contains(const ScreenRect& outer, const ScreenRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Drops the rectangles that rectangle `kept` now covers.
void DropCovered(DirtyRegion& region, int kept) {
    const ScreenRect cover = region.rects[kept];
    int count = 0;
    for (int i = 0; i < region.count; ++i) {
        if (i != kept && Contains(cover, region.rects[i])) continue;
        region.rects[count++] = region.rects[i];
    }
    region.count = count;
}

// Adds `added` to the region. It joins a rectangle when their union covers no pixel that neither
// covers (neighbouring cells of typed text, the lines of a picture load); when all rectangles are
// taken, it joins the one that grows least.
void AddRect(DirtyRegion& region, const ScreenRect& added) {
    for (int i = 0; i < region.count; ++i) {
        if (Contains(region.rects[i], added)) return;
    }
    for (int i = 0; i < region.count; ++i) {
        const ScreenRect joined = Union(region.rects[i], added);
        if (Area(joined) <= Area(region.rects[i]) + Area(added)) {
            region.rects[i] = joined;
            DropCovered(region, i);
            return;
        }
    }
    if (region.count < DirtyRegion::MaxRects) {
        region.rects[region.count++] = added;
        DropCovered(region, region.count - 1);
        return;
    }
    int best = 0;
    long bestGrowth = -1;
    for (int i = 0; i < region.count; ++i) {
        const long growth = Area(Union(region.rects[i], added)) - Area(region.rects[i]);
        if (bestGrowth < 0 || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    region.rects[best] = Union(region.rects[best], added);
    DropCovered(region, best);
}

}  // namespace

void MarkScreenChanged(int left, int top, int right, int bottom) {
    ++Pc.screenVersion;
    const ScreenRect clipped{std::max(left, 0), std::max(top, 0), std::min(right, ScreenWidth),
                             std::min(bottom, ScreenHeight)};
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) AddRect(Pc.dirty, clipped);
}

void ScreenChanged() {
    ++Pc.screenVersion;
    Pc.dirty.count = 1;
    Pc.dirty.rects[0] = ScreenRect{0, 0, ScreenWidth, ScreenHeight};
}

void MarkTextCellChanged(int column, int row) {
    const int rowHeight = (Pc.text.maxScanLine & 0x1F) + 1;
    const int left = (column - 1) * TextCellWidth;
    const int top = (row - 1) * rowHeight;
    MarkScreenChanged(left, top, left + TextCellWidth, std::min(top + rowHeight, TextScreenHeight));
}

DirtyRegion TakeDirtyRegion() {
    const DirtyRegion taken = Pc.dirty;
    Pc.dirty.count = 0;
    return taken;
}
