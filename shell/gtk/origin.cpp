/*
 * Builds every app address from one origin string, so loading, the origin test and the script
 * pattern agree on scheme and host.
 */
#include "origin.hpp"

#include "shell/serve.hpp"

namespace shell::gtk {

std::string app_origin(std::string_view scheme) { return std::string(scheme) + "://" + std::string(kHost); }

// Leading slashes are dropped so that "/index.html" and "index.html" both give one slash after the
// host.
std::string entry_uri(std::string_view scheme, std::string_view document_path) {
    while (document_path.starts_with('/')) document_path.remove_prefix(1);
    return app_origin(scheme) + "/" + std::string(document_path);
}

bool is_app_uri(std::string_view scheme, std::string_view uri) {
    const std::string origin = app_origin(scheme);
    if (!uri.starts_with(origin)) return false;
    const std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string app_uri_pattern(std::string_view scheme) { return app_origin(scheme) + "/*"; }

}  // namespace shell::gtk
