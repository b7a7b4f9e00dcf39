/*
 * Limits each side on its own, then centres the result.
 */
#include "window_fit.hpp"

#include <algorithm>

namespace shell::gtk {

Box fit_to_work_area(int width, int height, const Box& work_area) {
    if (work_area.width <= 0 || work_area.height <= 0) return {0, 0, width, height};
    const int w = std::min(width, work_area.width);
    const int h = std::min(height, work_area.height);
    // A 400 x 1200 window on a 1920 x 1040 area at (0, 40) gives {760, 40, 400, 1040}.
    return {work_area.x + (work_area.width - w) / 2, work_area.y + (work_area.height - h) / 2, w, h};
}

}  // namespace shell::gtk
