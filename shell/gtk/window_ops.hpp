// The shell operations a page may ask for, carried out on GTK windows.
#pragma once

#include "bridge_protocol.hpp"
#include "session.hpp"

namespace shell::gtk {

class GtkWindowOperations final : public WindowOperations {
public:
    explicit GtkWindowOperations(Session& session) : session_(session) {}
    std::expected<nlohmann::json, std::string> perform(std::string_view target, std::string_view operation,
                                                       const nlohmann::json& args) override;

private:
    Session& session_;
};

// Closes the window after the current event has been handled, so that the
// page's call is answered before its web view goes away.
void close_window_soon(GtkWindow* window);

}  // namespace shell::gtk
