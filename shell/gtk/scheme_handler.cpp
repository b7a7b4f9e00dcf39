/*
 * Answers WebKit's requests on the private scheme from the session's assets: it checks the
 * address, has serve() produce the body and header values, and hands WebKit a stream over a copy
 * of the body. Each path finishes the request exactly once, with an error or a response. `data`
 * must point to a Session that is alive for the call.
 */
#include "scheme_handler.hpp"

#include <libsoup/soup.h>

#include <exception>
#include <string>

#include "gobject_ptr.hpp"
#include "origin.hpp"
#include "session.hpp"
#include "shell/serve.hpp"

namespace shell::gtk {
namespace {

// Every failure is reported as G_IO_ERROR_NOT_FOUND; only the text tells them apart.
void finish_with_error(WebKitURISchemeRequest* request, const std::string& text) {
    const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& session = *static_cast<Session*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The scheme is ours on every host; only the app's own host has files.
    if (uri == nullptr || !is_app_uri(session.config.scheme, uri)) {
        finish_with_error(request, "no such host on the private scheme");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);

    Response response;
    // This function is called from C code, which an exception must not unwind through, so a
    // failure in serve() becomes a request error.
    try {
        response = serve(session.config.csp, session.assets, path != nullptr ? path : "/");
    } catch (const std::exception& error) {
        finish_with_error(request, std::string("cannot serve ") + (path ? path : "/") + ": " + error.what());
        return;
    }

    // The stream keeps its own reference to the bytes, which own a copy of the body.
    const GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

    // The length given here must match the stream, so both come from response.body.
    auto answer = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
    webkit_uri_scheme_response_set_status(answer.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
    if (response.csp) soup_message_headers_append(headers, "Content-Security-Policy", response.csp->c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace shell::gtk
