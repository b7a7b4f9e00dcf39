/*
 * Wraps a source text as a WebKit user script limited to the app's own address pattern and hands
 * it to a content manager.
 */
#include "user_script.hpp"

#include <memory>

#include "gobject_ptr.hpp"
#include "origin.hpp"

namespace shell::gtk {

void add_app_script(WebKitUserContentManager* content, std::string_view scheme, const std::string& source) {
    const std::string pattern = app_uri_pattern(scheme);
    const char* allow[] = {pattern.c_str(), nullptr};
    // The manager takes its own reference, so this one is released on return.
    const std::unique_ptr<WebKitUserScript, ReleaseWith<webkit_user_script_unref>> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace shell::gtk
