#include "web_context.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data_dir.hpp"
#include "read_only_storage.hpp"
#include "scheme_handler.hpp"

namespace shell::gtk {
namespace {

gboolean quit_application(gpointer app) {
    g_application_quit(G_APPLICATION(app));
    return G_SOURCE_CONTINUE;
}

// The private copy must not outlive the run: the end of the session (a
// terminate or hang-up signal) and Ctrl-C close the program through its
// loop, so the copy is removed, instead of killing it outright.
void end_on_signals(Session& session) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit_application, session.app.get());
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(Session& session) {
    // An explicit folder keeps local storage where it is across runs, whatever
    // the executable is called; HOME and the XDG variables decide as usual.
    const std::string folder = data_folder_name(session.config.product_name);
    std::string data = data_directory(folder, std::getenv("XDG_DATA_HOME"), g_get_home_dir()).string();
    if (auto writable = check_writable(std::filesystem::path(data) / kLocalStorageFolder); !writable) {
        // WebKit cannot even read its storage database where it may not write
        // beside it: the page would find no alarms and ring nothing. It reads
        // a private copy instead and is kept from changing it.
        session.storage_read_only = true;
        auto copy = copy_data_folder(data, g_get_user_runtime_dir(), folder);
        if (!copy) copy = copy_data_folder(data, g_get_tmp_dir(), folder);
        if (copy) {
            g_warning("local storage cannot be written (%s); the page reads a copy and keeps no change",
                      writable.error().c_str());
            data = copy->path().string();
            session.storage_copy = std::move(*copy);
            end_on_signals(session);
        } else {
            g_warning("local storage cannot be written (%s), nor copied (%s)", writable.error().c_str(),
                      copy.error().c_str());
            // WebKit cannot open what it may not write beside: the page would
            // come up without alarms, so the person is told so on screen.
            session.storage_unreadable = writable.error() + "; " + copy.error();
        }
    }
    const std::string cache = cache_directory(folder, std::getenv("XDG_CACHE_HOME"), g_get_home_dir()).string();
    auto manager = adopt(webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                         cache.c_str(), nullptr));
    auto context = adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));

    // One local document and no navigation: the smallest cache model fits.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const std::string& scheme = session.config.scheme;
    webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), answer_scheme_request, &session, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    // A secure origin gets the page facilities that need one (storage, audio).
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return context;
}

}  // namespace shell::gtk
