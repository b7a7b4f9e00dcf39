#include "web_context.hpp"

#include <cstdlib>
#include <string>

#include "data_dir.hpp"
#include "scheme_handler.hpp"

namespace shell::gtk {

GObjectPtr<WebKitWebContext> make_web_context(Session& session) {
    // An explicit folder keeps local storage where it is across runs, whatever
    // the executable is called; HOME and the XDG variables decide as usual.
    const std::string folder = data_folder_name(session.config.product_name);
    const std::string data = data_directory(folder, std::getenv("XDG_DATA_HOME"), g_get_home_dir()).string();
    const std::string cache = cache_directory(folder, std::getenv("XDG_CACHE_HOME"), g_get_home_dir()).string();
    auto manager = adopt(webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                         "base-cache-directory", cache.c_str(), nullptr));
    auto context = adopt(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));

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
