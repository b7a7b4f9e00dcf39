// Where the window opens: its size kept where it fits, shrunk where the work
// area is smaller, and centred on the work area, panels left out.
#include "window_fit.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(WindowFit, CentresOnTheWorkAreaAndShrinksToIt) {
    struct Case {
        const char* what;
        Box area;
        Box expected;
    };
    const Case cases[] = {
        {"a large screen keeps the size, centred", {0, 0, 1280, 1024}, {290, 187, 700, 650}},
        {"a top panel moves the centre down", {0, 32, 1920, 1048}, {610, 231, 700, 650}},
        {"a second monitor to the right", {1920, 0, 1280, 1024}, {2210, 187, 700, 650}},
        {"a netbook's 1024 x 600, less a panel, takes its height", {0, 27, 1024, 573}, {162, 27, 700, 573}},
        {"1080 lines at scale 2 are 540 points", {0, 0, 960, 540}, {130, 0, 700, 540}},
        {"narrower than the window", {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"exactly the size", {10, 20, 700, 650}, {10, 20, 700, 650}},
        {"an unknown work area places nothing", {0, 0, 0, 0}, {0, 0, 700, 650}},
    };
    for (const Case& c : cases) {
        const Box got = fit_to_work_area(700, 650, c.area);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << got.x << "," << got.y << " " << got.width << "x"
                                   << got.height;
    }
}

}  // namespace
}  // namespace shell::gtk
