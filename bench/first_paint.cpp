// first_paint: when a program's window first shows its own drawing, seen from
// the X server.
//
//   first_paint PID CHECK... [--save DIR] [--limit SECONDS]
//   CHECK: NAME:COLOURS (the whole window) or NAME:COLOURS:X,Y,WIDTH,HEIGHT
//
// Waits for a viewable top-level window of process PID (its _NET_WM_PID),
// then reads its pixels at each of its damage reports (and every 50 ms
// besides) and prints, for each check, the first time its region holds
// at least COLOURS distinct colours:
//   painted NAME <seconds since the epoch> <colours>
// A window that is mapped but not drawn yet holds one colour (or the few of a
// toolkit's blank background); a page or a widget tree drawn into it holds
// many, so the same test fits any program. --save writes what each check saw
// at that moment as DIR/NAME.ppm. Exits 1 when a check was not met within the
// limit (default 120 s).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Damage reports wake the loop, but a program that draws with GL on this
// server may send none: the window is read this often besides.
constexpr int kRecheckMs = 50;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

struct Check {
    std::string name;
    std::size_t colours = 0;
    int x = 0;
    int y = 0;
    int width = 0;  // 0: the whole window
    int height = 0;
    bool met = false;
};

struct Options {
    unsigned long pid = 0;
    std::vector<Check> checks;
    std::string save;
    double limit = 120;
};

std::optional<Check> parse_check(const std::string& text) {
    Check check;
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    check.name = text.substr(0, colon);
    char* rest = nullptr;
    check.colours = std::strtoul(text.c_str() + colon + 1, &rest, 10);
    if (check.colours == 0) return std::nullopt;
    if (*rest == ':' && std::sscanf(rest + 1, "%d,%d,%d,%d", &check.x, &check.y, &check.width, &check.height) != 4)
        return std::nullopt;
    if (*rest != ':' && *rest != '\0') return std::nullopt;
    return check;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--save" && i + 1 < argc) {
            options.save = argv[++i];
        } else if (word == "--limit" && i + 1 < argc) {
            options.limit = std::atof(argv[++i]);
        } else if (options.pid == 0) {
            options.pid = std::strtoul(word.c_str(), nullptr, 10);
            if (options.pid == 0) return std::nullopt;
        } else if (auto check = parse_check(word)) {
            options.checks.push_back(*check);
        } else {
            return std::nullopt;
        }
    }
    if (options.pid == 0 || options.checks.empty()) return std::nullopt;
    return options;
}

std::optional<unsigned long> window_pid(Display* display, Window window) {
    static const Atom kPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, kPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
            Success ||
        data == nullptr)
        return std::nullopt;
    std::optional<unsigned long> pid;
    if (format == 32 && items == 1) pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return pid;
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The process's viewable top-level window, if it has one yet.
Window find_window(Display* display, unsigned long pid) {
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) == 0) return None;
    for (unsigned int i = count; i-- > 0 && found == None;) {
        if (window_pid(display, children[i]) == pid && viewable(display, children[i])) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Ignores the errors of a window that goes away while it is read.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

ImagePtr read_region(Display* display, Window window, const Check& check) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return nullptr;
    const int width = check.width > 0 ? check.width : attributes.width;
    const int height = check.height > 0 ? check.height : attributes.height;
    return ImagePtr(XGetImage(display, window, check.x, check.y, width, height, AllPlanes, ZPixmap));
}

// The pixel at (x, y), read straight from a 24- or 32-bit image's rows (as
// the X server sends them, in this machine's byte order), else through Xlib.
unsigned long pixel_at(XImage* image, int x, int y) {
    if (image->bits_per_pixel == 32) {
        std::uint32_t value = 0;
        std::memcpy(&value, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + x * 4, 4);
        return value;
    }
    return XGetPixel(image, x, y);
}

std::size_t distinct_colours(XImage* image, std::size_t enough) {
    std::unordered_set<unsigned long> seen;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            seen.insert(pixel_at(image, x, y) & 0xffffff);
            if (seen.size() >= enough) return seen.size();
        }
    }
    return seen.size();
}

void save_ppm(XImage* image, const std::string& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) return;
    std::fprintf(out.get(), "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = pixel_at(image, x, y);
            const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                          static_cast<unsigned char>(pixel >> 8), static_cast<unsigned char>(pixel)};
            std::fwrite(rgb, 1, 3, out.get());
        }
    }
}

double epoch_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: first_paint PID NAME:COLOURS[:X,Y,WIDTH,HEIGHT]... [--save DIR] [--limit SECONDS]\n");
        return 2;
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "first_paint: cannot open the display\n");
        return 1;
    }
    int event_base = 0;
    int error_base = 0;
    if (!XDamageQueryExtension(display.get(), &event_base, &error_base)) {
        std::fprintf(stderr, "first_paint: the X server has no Damage extension\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    // Maps of top-level windows wake the loop while it waits for the window.
    XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);

    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options->limit));
    Window window = None;
    Damage damage = None;
    std::size_t left = options->checks.size();
    pollfd fd{ConnectionNumber(display.get()), POLLIN, 0};
    while (left > 0 && Clock::now() < end) {
        while (XPending(display.get()) > 0) {
            XEvent event;
            XNextEvent(display.get(), &event);
            // Cleared, so that the next drawing reports again.
            if (damage != None && event.type == event_base + XDamageNotify)
                XDamageSubtract(display.get(), damage, None, None);
        }
        if (window == None) {
            window = find_window(display.get(), options->pid);
            if (window != None) damage = XDamageCreate(display.get(), window, XDamageReportNonEmpty);
        }
        // Each check's moment is when its pixels were read; the pictures are
        // written after all checks of this look.
        std::vector<std::pair<std::string, ImagePtr>> seen;
        for (Check& check : options->checks) {
            if (window == None || check.met) continue;
            const double read_at = epoch_seconds();
            ImagePtr image = read_region(display.get(), window, check);
            if (!image) continue;
            const std::size_t colours = distinct_colours(image.get(), check.colours);
            if (colours < check.colours) continue;
            check.met = true;
            --left;
            std::printf("painted %s %.3f %zu\n", check.name.c_str(), read_at, colours);
            std::fflush(stdout);
            seen.emplace_back(check.name, std::move(image));
        }
        if (!options->save.empty())
            for (const auto& [name, image] : seen) save_ppm(image.get(), options->save + "/" + name + ".ppm");
        if (left > 0) poll(&fd, 1, window == None ? 20 : kRecheckMs);
    }
    if (left == 0) return 0;
    std::fprintf(stderr, "first_paint: not painted within %.0f s\n", options->limit);
    return 1;
}
