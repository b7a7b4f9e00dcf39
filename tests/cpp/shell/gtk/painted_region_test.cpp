/*
 * Checks how the painted parts of a cairo picture become a region of window points. Each test
 * draws rectangles with picture(), passes the surface to painted_region() with an alpha threshold
 * and a margin, and then probes the result by point or by its bounding box. Surfaces and regions
 * are held by owning pointers, so a failed check leaks neither.
 */
#include "painted_region.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <tuple>

namespace shell::gtk {
namespace {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A transparent picture of `width` x `height` device pixels at `scale`, with
// the given device-pixel rectangles painted at `alpha` (0..1).
struct Rect {
    int x, y, w, h;
    double alpha;
};
Surface picture(int width, int height, double scale, std::initializer_list<Rect> painted) {
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(image.get());
    for (const Rect& r : painted) {
        cairo_set_source_rgba(cr, 1, 0.5, 0, r.alpha);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_fill(cr);
    }
    // The context is released once the drawing is done; the surface lives on in `image`.
    cairo_destroy(cr);
    // Set after painting, so the scale does not apply to the rectangles and their numbers stay
    // device pixels.
    cairo_surface_set_device_scale(image.get(), scale, scale);
    return image;
}

cairo_rectangle_int_t extents(const RegionPtr& region) {
    cairo_rectangle_int_t box{};
    cairo_region_get_extents(region.get(), &box);
    return box;
}

bool holds(const RegionPtr& region, int x, int y) { return cairo_region_contains_point(region.get(), x, y); }

TEST(PaintedRegion, KeepsWhatIsPaintedEnoughAndNothingElse) {
    // A solid block, a faint glow beside it and a gap between them.
    const Surface image = picture(100, 60, 1, {{10, 10, 20, 20, 1.0}, {50, 10, 20, 20, 0.05}});
    // The threshold is on the 0 to 255 alpha scale: the glow's 0.05 is about 13, under 26 here but
    // over the 10 used below.
    const RegionPtr region = painted_region(image.get(), 26, 0);
    EXPECT_TRUE(holds(region, 10, 10));
    // The block starts at 10 and is 20 wide, so 29 is its last pixel and 30 is already outside.
    EXPECT_TRUE(holds(region, 29, 29));
    EXPECT_FALSE(holds(region, 30, 20)) << "right of the block";
    EXPECT_FALSE(holds(region, 9, 20)) << "left of the block";
    EXPECT_FALSE(holds(region, 60, 20)) << "a glow under the threshold takes no clicks";
    const RegionPtr faint = painted_region(image.get(), 10, 0);
    EXPECT_TRUE(holds(faint, 60, 20)) << "a lower threshold keeps the glow";
}

TEST(PaintedRegion, MarginGrowsEverySideAndStopsAtTheEdges) {
    const Surface image = picture(100, 60, 1, {{40, 20, 10, 10, 1.0}, {0, 0, 3, 3, 1.0}});
    const RegionPtr region = painted_region(image.get(), 128, 16);
    // The block covers x 40..49 and y 20..29; a margin of 16 makes that 24..65 and 4..45, so the
    // points test both sides of each edge.
    for (const auto& [x, y, inside] : {std::tuple{24, 25, true},
                                       {23, 25, false},
                                       {65, 25, true},
                                       {66, 25, false},
                                       {45, 4, true},
                                       {45, 3, false},
                                       {45, 45, true},
                                       {45, 46, false}}) {
        EXPECT_EQ(holds(region, x, y), inside) << x << "," << y;
    }
    // The block at 0,0 would grow to -16 without clipping.
    const cairo_rectangle_int_t box = extents(region);
    EXPECT_EQ(box.x, 0) << "the corner block's margin does not reach past the picture";
    EXPECT_EQ(box.y, 0);
    EXPECT_LE(box.x + box.width, 100);
    EXPECT_LE(box.y + box.height, 60);
}

TEST(PaintedRegion, DevicePixelsBecomeWindowPoints) {
    // At scale 2, device pixels 20..39 are points 10..19.
    const Surface image = picture(200, 120, 2, {{20, 20, 20, 20, 1.0}});
    const RegionPtr region = painted_region(image.get(), 128, 0);
    const cairo_rectangle_int_t box = extents(region);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 10);
    EXPECT_EQ(box.width, 10);
    EXPECT_EQ(box.height, 10);
}

TEST(PaintedRegion, NothingPaintedOrNoImageIsEmpty) {
    const Surface blank = picture(50, 50, 1, {});
    EXPECT_TRUE(cairo_region_is_empty(painted_region(blank.get(), 26, 16).get()));
    // RGB24 carries no alpha, so there is no coverage to read and the region is empty even with a
    // margin.
    Surface rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10));
    EXPECT_TRUE(cairo_region_is_empty(painted_region(rgb.get(), 26, 16).get()));
}

}  // namespace
}  // namespace shell::gtk
