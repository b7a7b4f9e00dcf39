// A window that asks for the person's attention while its page's title says
// so (see AttentionConfig): raised where the person is, marked urgent, and a
// desktop notification whose buttons act in the page.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// Registers the application actions the notification activates. Called once
// the application is registered (its start-up).
void install_attention_actions(Session& session);

// Follows the title of the entry's web view from now on.
void follow_attention(WindowEntry& entry);

// Ends a window's attention (its notification withdrawn) before it goes.
void end_attention(WindowEntry& entry);

}  // namespace shell::gtk
