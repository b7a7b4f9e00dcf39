// The WebKit context shared by the application's web views.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// A context with persistent storage in the app's data folder and the private
// scheme registered and treated as a secure origin.
GObjectPtr<WebKitWebContext> make_web_context(Session& session);

}  // namespace shell::gtk
