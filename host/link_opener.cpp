/*
 * Packages the compiled-in link script as a shell plugin named "opener".
 */
#include "host/link_opener.hpp"

#include "injected/link-opener.js.hpp"

namespace solvane {

shell::Plugin link_opener() { return {"opener", std::string(kLinkOpenerScript)}; }

}  // namespace solvane
