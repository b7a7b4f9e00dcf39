#include "origin.hpp"

#include "shell/serve.hpp"

namespace shell::gtk {

std::string app_origin() {
    return std::string(kScheme) + "://" + std::string(kHost);
}

std::string entry_uri(std::string_view document_path) {
    while (document_path.starts_with('/')) document_path.remove_prefix(1);
    return app_origin() + "/" + std::string(document_path);
}

bool is_app_uri(std::string_view uri) {
    const std::string origin = app_origin();
    if (!uri.starts_with(origin)) return false;
    const std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string app_uri_pattern() {
    return app_origin() + "/*";
}

}  // namespace shell::gtk
