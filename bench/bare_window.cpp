// bare_window: the baseline for bench/run.sh. A plain GTK 3 window with one
// WebKitGTK web view showing an empty page, nothing else: no private scheme,
// no bridge, no menu. It prints the same timing line as the app's shell:
//   shell-timing: DOMContentLoaded <seconds since the epoch>
// and runs until it is killed or its window is closed. The page is a word
// on a still gradient: bench/first_paint can tell when it is drawn (a plain
// white page is one colour, as an undrawn window is), and the word makes it
// a page the engine counts as worth painting at once.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

namespace {

void report_ready(WebKitUserContentManager*, JSCValue*, gpointer) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::fprintf(stderr, "shell-timing: DOMContentLoaded %lld.%09lld\n", static_cast<long long>(ns / 1'000'000'000),
                 static_cast<long long>(ns % 1'000'000'000));
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* probe = webkit_user_script_new(
        "document.addEventListener('DOMContentLoaded', function () {"
        " window.webkit.messageHandlers.ready.postMessage(''); }, { once: true });",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
    webkit_user_content_manager_register_script_message_handler(content, "ready");
    g_signal_connect(content, "script-message-received::ready", G_CALLBACK(report_ready), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 700, 650);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<!DOCTYPE html><html><head><title>bare</title></head>"
                              "<body style=\"margin: 0; height: 100vh; background: linear-gradient(#fff, #246)\">"
                              "<h1>bare</h1></body></html>",
                              "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
