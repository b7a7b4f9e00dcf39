// The core tests' own small page table, built from fixture/ by embed_page.
#pragma once

#include <string>

#include "shell/config.hpp"
#include "support/read_file.hpp"

namespace core_fixture {
shell::EmbeddedAssets embedded_assets();
}

inline std::string file_on_disk(const std::string& name) { return read_whole_file(std::string(FIXTURE_DIR) + "/" + name); }
