// The external-link opener: hands http(s), mailto and tel links that ask for
// a new window to the system's default handler, through a shell operation.
#pragma once

#include "shell/app.hpp"

namespace solvane {

shell::Plugin link_opener();

}  // namespace solvane
