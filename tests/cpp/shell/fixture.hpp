// The core tests' own small page table, built from fixture/ by embed_page.
#pragma once

#include <string>

#include "shell/config.hpp"
#include "test_support.hpp"

namespace core_fixture {
shell::EmbeddedAssets embedded_assets();
}

inline std::string file_on_disk(const std::string& name) {
    return solvane::testing::read_file(std::string(FIXTURE_DIR) + "/" + name);
}
