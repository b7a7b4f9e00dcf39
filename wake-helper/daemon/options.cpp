/*
 * Builds the daemon's settings in layers: the defaults in Options, then the environment's alarm
 * path, then the arguments from left to right, so a later one overrides an earlier one. The first
 * argument that cannot be used ends the parsing with an error text, which main prints before it
 * exits with 64.
 */
#include "options.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace solvane::helper {

std::expected<Options, std::string> parse_options(int argc, char** argv) {
    Options options;
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("SOLVANE_WAKEALARM"); env && *env) options.wakealarm = env;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves i onto the value, so the loop does not read it again as an option. Whatever comes
        // next is taken: `--data-dir --once` names a folder "--once".
        auto value = [&]() -> std::expected<std::string_view, std::string> {
            if (i + 1 >= argc) return std::unexpected(std::string(arg) + " needs a value");
            return std::string_view(argv[++i]);
        };
        if (arg == "--once") {
            options.once = true;
        } else if (arg == "--data-dir" || arg == "--wakealarm" || arg == "--recheck") {
            auto v = value();
            if (!v) return std::unexpected(v.error());
            if (arg == "--data-dir") {
                options.data_dir = std::string(*v);
            } else if (arg == "--wakealarm") {
                options.wakealarm = std::string(*v);
            } else {
                int seconds = 0;
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seconds);
                // `60s` parses as 60 but leaves end at the s, so it is refused; a number too large
                // for int sets ec.
                if (ec != std::errc{} || end != v->data() + v->size() || seconds < 1)
                    return std::unexpected("--recheck needs a whole number of seconds, at least 1");
                options.recheck_seconds = seconds;
            }
        } else {
            return std::unexpected("unknown option " + std::string(arg));
        }
    }
    return options;
}

}  // namespace solvane::helper
