/*
 * Scans the picture row by row, joins neighbouring painted pixels into horizontal runs and unites
 * each run's rectangle, converted to window points, into one region. The result is clipped to the
 * picture at the end. A surface that is not an ARGB32 image, or has no data, yields an empty
 * region.
 */
#include "painted_region.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace shell::gtk {

RegionPtr painted_region(cairo_surface_t* image, int threshold, int margin) {
    RegionPtr region(cairo_region_create());
    if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return region;
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    double scale_x = 1, scale_y = 1;
    cairo_surface_get_device_scale(image, &scale_x, &scale_y);
    if (data == nullptr || scale_x <= 0 || scale_y <= 0) return region;
    margin = std::max(0, margin);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int start = -1;
        // x goes one past the last pixel so that a run touching the right edge is closed too; the
        // width test comes first and keeps row[x] in bounds.
        for (int x = 0; x <= width; ++x) {
            const bool painted = x < width && static_cast<int>(row[x] >> 24) >= threshold;
            if (painted && start < 0) start = x;
            if (!painted && start >= 0) {
                // Device pixels to window points, rounded outwards, then
                // grown by the margin.
                const int left = static_cast<int>(start / scale_x) - margin;
                // At scale 2 and margin 3, pixels 5 to 8 of row 10 give left -1, top 2, right 8
                // and bottom 9; the final clip moves left to 0.
                const int top = static_cast<int>(y / scale_y) - margin;
                const int right = static_cast<int>((x + scale_x - 1) / scale_x) + margin;
                const int bottom = static_cast<int>((y + scale_y) / scale_y) + margin;
                const cairo_rectangle_int_t run{left, top, std::max(1, right - left), std::max(1, bottom - top)};
                cairo_region_union_rectangle(region.get(), &run);
                start = -1;
            }
        }
    }
    // The margin stops at the picture's edges.
    const cairo_rectangle_int_t whole{0, 0, static_cast<int>((width + scale_x - 1) / scale_x),
                                      static_cast<int>((height + scale_y - 1) / scale_y)};
    cairo_region_intersect_rectangle(region.get(), &whole);
    return region;
}

}  // namespace shell::gtk
