/*
 * Checks and repairs UTF-8 through GLib, passing explicit lengths because a string_view need not
 * end in a null byte.
 */
#include "host/commands/text.hpp"

#include <glib.h>

#include <memory>

namespace solvane::commands {

// An embedded null byte counts as invalid too.
bool is_utf8(std::string_view bytes) { return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr); }

std::string decode_lossy(std::string_view bytes) {
    const std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())), &g_free);
    return valid.get();
}

}  // namespace solvane::commands
