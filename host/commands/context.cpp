#include "commands/context.hpp"

#include <cstdlib>

#include "shell/app.hpp"

namespace solvane::commands {

std::filesystem::path Context::at(std::string_view absolute) const {
    return root / std::filesystem::path(absolute).relative_path();
}

std::string Context::search_path() const {
    if (auto it = child_env.find("PATH"); it != child_env.end()) return it->second;
    const char* own = std::getenv("PATH");
    return own ? own : "/usr/bin:/bin";
}

Context default_context() {
    Context ctx;
    ctx.resource_dir = [] { return shell::resource_dir(); };
    ctx.now = [] { return std::chrono::system_clock::now(); };
#if defined(__linux__)
    // Only the children see this PATH; the host's own environment stays as
    // it was started.
    if (auto dir = shell::resource_dir()) {
        const char* own = std::getenv("PATH");
        ctx.child_env["PATH"] = (*dir / "stand-ins").string() + ":" + (own ? own : "/usr/bin:/bin");
    }
#endif
    return ctx;
}

}  // namespace solvane::commands
