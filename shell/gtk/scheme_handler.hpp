// Answers the web view's requests on the private scheme from the embedded files.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

struct Session;

// Registered with webkit_web_context_register_uri_scheme; `data` is the Session.
void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data);

}  // namespace shell::gtk
