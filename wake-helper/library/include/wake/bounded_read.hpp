// Reading files from a folder that any local account may fill with anything:
// a link, a FIFO, a device, a directory or a sparse file of many gigabytes
// under the expected name. Files are opened without following links and
// without blocking, checked to be regular files on the open descriptor, and
// read with a hard bound on the bytes taken.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::wake {

// In each result, nullopt means there is no such file (or no such folder);
// the error is a short English description of why the file cannot be used.
using ReadResult = std::expected<std::optional<std::string>, std::string>;

// Looks at the opened file's status; a text says why the file is refused.
using FileCheck = std::function<std::optional<std::string>(const struct stat&)>;

// The whole file, which must hold at most `max_bytes` and pass `check`.
ReadResult read_small_file(int dir_fd, std::string_view name, std::size_t max_bytes, const FileCheck& check = {});
ReadResult read_small_file(const std::filesystem::path& dir, std::string_view name, std::size_t max_bytes,
                           const FileCheck& check = {});

// The file's end: at most `max_bytes`, read backwards from its end, so a huge
// file costs no more than a small one. When the file is longer, the partly
// taken first line is dropped (unless the window holds no line break at all).
ReadResult read_tail(int dir_fd, std::string_view name, std::size_t max_bytes, const FileCheck& check = {});
ReadResult read_tail(const std::filesystem::path& dir, std::string_view name, std::size_t max_bytes,
                     const FileCheck& check = {});

// The same, on a regular file already open.
std::expected<std::string, std::string> tail_of(int fd, std::size_t max_bytes);

}  // namespace solvane::wake
