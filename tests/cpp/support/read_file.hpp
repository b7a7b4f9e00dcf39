// Reads a whole file as bytes (empty when it cannot be read).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
