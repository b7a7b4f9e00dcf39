// frame_counter: how many frames a window shows, seen from the X server.
//
//   frame_counter WINDOW-ID SECONDS      (WINDOW-ID decimal or 0x hex)
//
// Watches the window through the X Damage extension for SECONDS and prints
//   frames <count> <count per second>
// A program paints one frame as a burst of drawing requests; damage reports
// closer together than kBurstGap are counted as one frame. It works on any
// program's window, so the bench can put an older build and a bare window
// beside this one.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBurstGap = std::chrono::milliseconds(4);

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_counter WINDOW-ID SECONDS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double seconds = std::atof(argv[2]);
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "frame_counter: cannot open the display\n");
        return 1;
    }
    int event_base = 0;
    int error_base = 0;
    if (!XDamageQueryExtension(display.get(), &event_base, &error_base)) {
        std::fprintf(stderr, "frame_counter: the X server has no Damage extension\n");
        return 1;
    }
    const Damage damage = XDamageCreate(display.get(), window, XDamageReportNonEmpty);
    XSync(display.get(), False);

    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long frames = 0;
    auto last = Clock::time_point::min();
    pollfd fd{ConnectionNumber(display.get()), POLLIN, 0};
    while (Clock::now() < end) {
        while (XPending(display.get()) > 0) {
            XEvent event;
            XNextEvent(display.get(), &event);
            if (event.type != event_base + XDamageNotify) continue;
            // Clear the damage so that the next drawing reports again.
            XDamageSubtract(display.get(), damage, None, None);
            const auto now = Clock::now();
            if (now - last > kBurstGap) ++frames;
            last = now;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left > 0) poll(&fd, 1, static_cast<int>(left));
    }
    XDamageDestroy(display.get(), damage);
    std::printf("frames %ld %.2f\n", frames, static_cast<double>(frames) / seconds);
    return 0;
}
