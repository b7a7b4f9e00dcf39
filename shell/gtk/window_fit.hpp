// Where a window of a fixed inner size opens on a work area.
#pragma once

namespace shell::gtk {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// The configured size, shrunk where the work area (the monitor less its
// panels) is smaller, centred on it; all in logical points. An empty work
// area (nothing known) keeps the size and places nothing.
Box fit_to_work_area(int width, int height, const Box& work_area);

}  // namespace shell::gtk
