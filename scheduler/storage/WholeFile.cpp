#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace wholefile {
namespace {

// std::strerror may share one buffer between threads; this does not.
std::string ErrorText(int error) { return std::system_category().message(error); }

}  // namespace

const FileCalls kSystemCalls = {&::write, &::fdatasync, &::close};

std::string Replace(const std::filesystem::path& target, const std::string& bytes, const FileCalls& calls,
                    std::optional<mode_t> mode) {
  struct stat old_file {};
  const bool replacing = ::stat(target.c_str(), &old_file) == 0;
  // Named after the target, so that it lies on the same file system.
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = target;
    temporary += ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return target.string() + ": " + ErrorText(errno);
  }
  if (fd < 0) return target.string() + ": " + ErrorText(EEXIST);

  const auto fail = [&](const std::string& what, int error) {
    if (fd >= 0) calls.close(fd);
    ::unlink(temporary.c_str());
    return target.string() + ": " + what + ErrorText(error);
  };
  // The saved file keeps the permissions the user gave the old one; a copy
  // those of its original, so that a private file stays private.
  if (!mode && replacing) mode = old_file.st_mode & 07777;
  if (mode && ::fchmod(fd, *mode & 07777) != 0) return fail("", errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return fail("wrote " + std::to_string(done) + " of " + std::to_string(bytes.size()) + " bytes: ", EIO);
    } else if (errno != EINTR) {
      return fail("wrote " + std::to_string(done) + " of " + std::to_string(bytes.size()) + " bytes: ", errno);
    }
  }
  // What the file system holds must be the whole document, not what the
  // writes claimed.
  struct stat written {};
  if (::fstat(fd, &written) != 0) return fail("", errno);
  if (static_cast<std::uintmax_t>(written.st_size) != bytes.size())
    return fail("holds " + std::to_string(written.st_size) + " of " + std::to_string(bytes.size()) + " bytes: ",
                EIO);
  if (calls.fdatasync(fd) != 0) return fail("", errno);
  const int closed = calls.close(fd);
  fd = -1;
  if (closed != 0) return fail("", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("", errno);
  // The rename itself reaches the disk with the folder; should this fail, the
  // new file is still in place, and a crash could at worst bring back the old.
  const std::filesystem::path folder = target.parent_path();
  const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return {};
}

}  // namespace wholefile
