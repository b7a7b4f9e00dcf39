// The part of a picture of a page that is painted, as a region in window
// points: what a transparent window's input shape (and, without a
// compositor, its shape) follows.
#pragma once

#include <cairo.h>

#include <memory>

namespace shell::gtk {

struct RegionRelease {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionRelease>;

// `image` is ARGB32 (premultiplied, as cairo keeps it), possibly with a
// device scale. A pixel counts when its alpha reaches `threshold` (0..255);
// each painted pixel then claims `margin` points around it on every side, so
// that what moves a little between two pictures stays inside the region.
RegionPtr painted_region(cairo_surface_t* image, int threshold, int margin);

}  // namespace shell::gtk
