/*
 * Supplies the defaults behind a Context: time limits by program name, the real clock and resource
 * folder, and the children's search path.
 */
#include "host/commands/context.hpp"

#include "shell/app.hpp"

namespace solvane::commands {

RunLimits tool_limits(std::string_view program) {
    using namespace std::chrono_literals;
    if (program == "launchctl") return RunLimits{5s};
    if (program == "osascript") return RunLimits{std::chrono::hours(1)};
    return RunLimits{};
}

std::expected<Finished, std::string> run_with_tool_limits(const std::string& program,
                                                          const std::vector<std::string>& args,
                                                          const Environment& overrides) {
    return run_captured(program, args, overrides, tool_limits(program));
}

std::filesystem::path Context::at(std::string_view absolute) const {
    // relative_path drops the leading slash; joining an absolute path would discard root, and a
    // test's /tmp/t with /Users would yield /Users.
    return root / std::filesystem::path(absolute).relative_path();
}

Context default_context() {
    Context ctx;
    ctx.resource_dir = [] { return shell::resource_dir(); };
    ctx.now = [] { return std::chrono::system_clock::now(); };
#if defined(__linux__)
    // Only the children see this PATH; the host's own environment stays as
    // it was started.
    if (auto dir = shell::resource_dir()) {
        ctx.child_env["PATH"] = (*dir / "stand-ins").string() + ":" + own_search_path();
    }
#endif
    return ctx;
}

}  // namespace solvane::commands
