// Replacing a file's whole content so that no failure can lose it: the new
// content goes into a file beside the old one, which takes the old one's
// place only once every byte of it is written and on disk. Plain functions;
// the caller owns the paths and the bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace wholefile {

// The calls made on the new file, replaceable so that tests can fail them as
// full disks, quotas and failing drives do.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fdatasync)(int fd);
  int (*close)(int fd);
};
extern const FileCalls kSystemCalls;  // the system's own

// Writes `bytes` as the new content of `target` (which must not be a link).
// Every write, the sync and the close are checked, and the written size
// against the size of `bytes`, before the new file is renamed over the old
// one. The new file gets the permission bits `mode` when given (a copy takes
// those of what it copies), else an existing file's; set before the first
// byte is written. Returns why it failed, with `target` then as it was and
// nothing left beside it, or empty.
std::string Replace(const std::filesystem::path& target, const std::string& bytes, const FileCalls& calls,
                    std::optional<mode_t> mode = std::nullopt);

}  // namespace wholefile
