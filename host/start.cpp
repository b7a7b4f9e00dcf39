/*
 * Registers the host's components on a shell builder, runs it with the compiled-in configuration
 * and assets, and turns the outcome into an exit status.
 */
#include "host/start.hpp"

#include <cstdio>

#include "host/components.hpp"
#include "host/config.hpp"
#include "shell/app.hpp"

namespace solvane::page {
shell::EmbeddedAssets embedded_assets();
}

namespace solvane {

int start() {
    shell::Builder builder;
    // Comes before run, which returns once the application has ended or failed.
    register_components(builder);
    if (auto ran = builder.run(app_config(), page::embedded_assets()); !ran) {
        std::fprintf(stderr, "error while running %s application: %s\n", kProductName, ran.error().c_str());
        return 101;
    }
    return 0;
}

}  // namespace solvane
