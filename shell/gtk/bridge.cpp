/*
 * Carries messages from a page to the backend and returns one JSON text for each. install_bridge
 * adds the scripts to a view's content manager and connects on_message, which takes one of three
 * paths: a refusal for a document outside the app's scheme, the session's command queue for a
 * command, or an immediate answer for the rest. All three end in send. The window entry reaches
 * the signal as a plain pointer, so it must stay at the same address for as long as messages can
 * arrive.
 */
#include "bridge.hpp"

#include <memory>
#include <string>

#include "bridge_protocol.hpp"
#include "bridge_script.hpp"
#include "command_queue.hpp"
#include "gobject_ptr.hpp"
#include "origin.hpp"
#include "read_only_storage.hpp"
#include "user_script.hpp"
#include "window_ops.hpp"

namespace shell::gtk {
namespace {

// A value that is not a string becomes an empty text instead of stopping the call, so on_message
// still answers it.
std::string message_text(JSCValue* value) {
    if (!jsc_value_is_string(value)) return {};
    const GCharPtr text(jsc_value_to_string(value));
    return text != nullptr ? text.get() : "";
}

// A reply kept until its command has run; released on the main loop only.
struct HeldReply {
    // Takes its own references because on_message returns before the command has run. Copying is
    // deleted since a second destructor would release the same reply twice.
    HeldReply(WebKitScriptMessageReply* r, JSCContext* context)
        : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(context))) {}
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;
    ~HeldReply() { webkit_script_message_reply_unref(reply); }
    WebKitScriptMessageReply* reply;
    GObjectPtr<JSCContext> js;
};

void send(WebKitScriptMessageReply* reply, JSCContext* js, const nlohmann::ordered_json& answer) {
    // Bytes that are not valid UTF-8 are replaced; the default handler would throw, here out of a
    // C callback.
    const std::string text = answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const auto result = adopt(jsc_value_new_string(js, text.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    Session& session = *entry.session;
    const std::string message = message_text(value);

    const char* uri = webkit_web_view_get_uri(entry.view);
    if (uri == nullptr || !is_app_uri(session.config.scheme, uri)) {
        // Only the app's own document may reach the program.
        send(reply, jsc_value_get_context(value),
             {{"ok", false}, {"error", "the bridge is not available on this page"}});
    } else if (session.command_queue && is_command_message(message)) {
        // The page's promise stays pending while the command runs; the
        // window goes on drawing meanwhile.
        auto held = std::make_shared<HeldReply>(reply, jsc_value_get_context(value));
        // The job holds copies of the text and the handler, so the command thread never reads the
        // session or the entry. The reply sits in a shared_ptr because std::function needs a
        // copyable callable.
        session.command_queue->push(
            [message, commands = session.commands] { return handle_command_message(message, commands); },
            [held](nlohmann::ordered_json answer) { send(held->reply, held->js.get(), answer); });
    } else {
        GtkWindowOperations windows(session);
        const BridgeContext context{session.config, session.commands, windows, entry.config.label};
        send(reply, jsc_value_get_context(value), handle_bridge_message(message, context));
    }
    // TRUE tells WebKit that the reply is taken care of, including one that is sent later through
    // HeldReply.
    return TRUE;
}

}  // namespace

void install_bridge(WindowEntry& entry, WebKitUserContentManager* content) {
    Session& session = *entry.session;
    // The first window creates the queue and later ones share it, so commands from all windows run
    // in one sequence.
    if (!session.command_queue) session.command_queue = std::make_unique<CommandQueue>();
    if (session.storage_read_only) add_app_script(content, session.config.scheme, read_only_storage_script());
    if (session.config.global_bridge) add_app_script(content, session.config.scheme, bridge_script(entry.config.label));
    for (const Plugin& plugin : session.plugins) add_app_script(content, session.config.scheme, plugin.init_script);

    const std::string handler(kBridgeHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &entry);
}

}  // namespace shell::gtk
