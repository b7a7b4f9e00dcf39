// page_cpu: how much CPU the clock page costs in WebKitGTK while it just sits
// there (colon blinking, clock ticking) and while it rings (shake + pulse).
//
// Opens a 700 x 650 window like the app's (transparent, RGBA visual), loads a
// page, lets it settle, then reports the CPU share of its own process tree
// (this process + WebKitWebProcess + WebKitNetworkProcess, utime + stime from
// /proc) over a measuring window, as percent of one core. Optionally also the
// share of another process (the X server), whose painting work is real too.
//
//   page_cpu [--uri URI] [--policy always|never|default] [--ring]
//            [--css TEXT] [--js TEXT] [--rewrite-digits] [--warmup S] [--seconds S]
//            [--other-pid PID] [--label TEXT]
//
// Prints one line:  <label> policy=<p> tree=<x.xx>% other=<y.yy>%
// With PAGE_CPU_DETAIL set, also each process's ticks on stderr.
// Run through run.sh, which starts Xvfb and walks the variants.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <dirent.h>
#include <unistd.h>

namespace {

struct Options {
    std::string uri = "about:blank";
    std::string policy = "default";
    std::string css;
    std::string js;
    std::string label = "page";
    bool ring = false;
    bool rewriteDigits = false;
    double warmup = 5;
    double seconds = 60;
    long otherPid = 0;
};

// utime + stime in clock ticks, and the parent pid, of one process.
bool readStat(long pid, unsigned long long& ticks, long& ppid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // The command name may hold spaces; fields resume after its ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(line.substr(close + 2));
    std::string skip;
    char state;
    rest >> state >> ppid;
    for (int i = 0; i < 9; ++i) rest >> skip;  // pgrp .. cmajflt
    unsigned long long utime = 0, stime = 0;
    rest >> utime >> stime;
    ticks = utime + stime;
    return true;
}

// CPU ticks of `root` and all its descendants, per pid.
std::map<long, unsigned long long> treeTicks(long root) {
    std::map<long, std::pair<unsigned long long, long>> all;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            char* end;
            long pid = std::strtol(e->d_name, &end, 10);
            if (*end || pid <= 0) continue;
            unsigned long long t;
            long ppid;
            if (readStat(pid, t, ppid)) all[pid] = {t, ppid};
        }
        closedir(d);
    }
    std::set<long> inTree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto& [pid, v] : all)
            if (!inTree.count(pid) && inTree.count(v.second)) grew = inTree.insert(pid).second || grew;
    }
    std::map<long, unsigned long long> out;
    for (long pid : inTree)
        if (all.count(pid)) out[pid] = all[pid].first;
    return out;
}

unsigned long long otherTicks(long pid) {
    unsigned long long t = 0;
    long ppid;
    return pid > 0 && readStat(pid, t, ppid) ? t : 0;
}

struct Run {
    Options opt;
    GtkWidget* window = nullptr;
    std::map<long, unsigned long long> treeStart;
    unsigned long long otherStart = 0;
    gint64 startUs = 0;
};

gboolean finish(gpointer data) {
    auto* run = static_cast<Run*>(data);
    gint64 elapsedUs = g_get_monotonic_time() - run->startUs;
    auto now = treeTicks(getpid());
    // A process that started during the window counts from zero.
    unsigned long long used = 0;
    for (auto& [pid, t] : now) {
        auto it = run->treeStart.find(pid);
        unsigned long long d = t - (it == run->treeStart.end() ? 0 : std::min(it->second, t));
        used += d;
        if (std::getenv("PAGE_CPU_DETAIL")) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            std::fprintf(stderr, "  %-24s %llu ticks\n", name.c_str(), d);
        }
    }
    unsigned long long otherUsed = otherTicks(run->opt.otherPid) - run->otherStart;
    double hz = double(sysconf(_SC_CLK_TCK));
    double wall = elapsedUs / 1e6;
    std::printf("%-28s policy=%-7s procs=%zu tree=%.2f%% other=%.2f%% over=%.0fs\n", run->opt.label.c_str(),
                run->opt.policy.c_str(), now.size(), 100.0 * used / hz / wall, 100.0 * otherUsed / hz / wall, wall);
    std::fflush(stdout);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean startMeasuring(gpointer data) {
    auto* run = static_cast<Run*>(data);
    run->treeStart = treeTicks(getpid());
    run->otherStart = otherTicks(run->opt.otherPid);
    run->startUs = g_get_monotonic_time();
    g_timeout_add(guint(run->opt.seconds * 1000), finish, run);
    return G_SOURCE_REMOVE;
}

void onLoad(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* run = static_cast<Run*>(data);
    g_timeout_add(guint(run->opt.warmup * 1000), startMeasuring, run);
}

std::string jsString(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "'";
}

// What the variants add to the page after it is parsed.
std::string userScript(const Options& o) {
    std::string js;
    if (!o.css.empty())
        js += "{ const s = document.createElement('style'); s.textContent = " + jsString(o.css) +
              "; document.head.append(s); }\n";
    if (!o.js.empty()) js += "{ " + o.js + " }\n";
    if (o.ring)
        js +=
            "{ const n = document.getElementById('alarm-notification');"
            "  if (n) n.classList.remove('hidden'); }\n";
    if (o.rewriteDigits)
        // What a tick costs when it writes all four digits whether or not they changed.
        js +=
            "setInterval(() => { for (const id of ['hour1','hour2','min1','min2']) {"
            "  const e = document.getElementById(id); if (e) e.textContent = e.textContent; } }, 1000);\n";
    return js;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--ring")
            o.ring = true;
        else if (a == "--rewrite-digits")
            o.rewriteDigits = true;
        else if ((a == "--uri" || a == "--policy" || a == "--css" || a == "--js" || a == "--label" || a == "--warmup" ||
                  a == "--seconds" || a == "--other-pid") &&
                 (v = next())) {
            if (a == "--uri")
                o.uri = v;
            else if (a == "--policy")
                o.policy = v;
            else if (a == "--css")
                o.css = v;
            else if (a == "--js")
                o.js = v;
            else if (a == "--label")
                o.label = v;
            else if (a == "--warmup")
                o.warmup = std::atof(v);
            else if (a == "--seconds")
                o.seconds = std::atof(v);
            else
                o.otherPid = std::atol(v);
        } else {
            std::fprintf(stderr, "page_cpu: bad argument %s\n", a.c_str());
            return false;
        }
    }
    return o.policy == "always" || o.policy == "never" || o.policy == "default";
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    if (!parse(argc, argv, run.opt)) return 2;
    gtk_init(&argc, &argv);

    run.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(run.window), 700, 650);
    gtk_window_set_decorated(GTK_WINDOW(run.window), FALSE);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(run.window))) {
        gtk_widget_set_visual(run.window, rgba);
        gtk_widget_set_app_paintable(run.window, TRUE);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string js = userScript(run.opt);
    if (!js.empty()) {
        WebKitUserScript* script = webkit_user_script_new(js.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    if (run.opt.policy == "always")
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    else if (run.opt.policy == "never")
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The page reads its own stylesheet's rules, as it does when the app
    // serves it; a file: page needs this to count as its files' origin.
    g_object_set(settings, "allow-file-access-from-file-urls", TRUE, nullptr);
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);

    g_signal_connect(view, "load-changed", G_CALLBACK(onLoad), &run);
    g_signal_connect(run.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(run.window), view);
    gtk_widget_show_all(run.window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), run.opt.uri.c_str());
    gtk_main();
    return 0;
}
