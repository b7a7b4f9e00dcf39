// The default window icon, compiled in as 32 x 32 RGBA pixels.
#pragma once

#include <cstdint>
#include <span>

namespace solvane {

std::span<const std::uint8_t> window_icon_rgba();

}  // namespace solvane
