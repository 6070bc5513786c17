#include "SchedulerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "PluginLog.h"
#include "ResourceManager.h"

using pluginlog::PrintLine;

namespace {

constexpr const char* kFileName = "SchedulerSettings.json";
constexpr const char* kKeptSuffix = ".bad";

QString ToQString(const std::filesystem::path& path) {
  const std::string& text = path.native();
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// std::strerror may share one buffer between threads; this does not.
std::string ErrorText(int error) { return std::system_category().message(error); }

// Keeps a copy of a file that could not be parsed, so that the next save, which
// rewrites the file whole, cannot destroy what the user might still recover.
void KeepUnreadableFile(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += kKeptSuffix;
  std::error_code error;
  std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, error);
  if (error)
    PrintLine("Cannot keep unreadable settings file as " + kept.string() + ": " + error.message());
  else
    PrintLine("Kept unreadable settings file as " + kept.string());
}

// Closes the descriptor it was given.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
 private:
  int fd_;
};

// What reading the settings file found.
struct FileRead {
  enum class Outcome { kContent, kNoFile, kDanglingLink, kUnreadable };
  Outcome outcome = Outcome::kNoFile;
  std::string content;  // kContent: the whole file
  std::string reason;   // kUnreadable: why, for the message
};

FileRead Unreadable(std::string reason) { return {FileRead::Outcome::kUnreadable, {}, std::move(reason)}; }

// Reads the file whole if it is a regular file, after following links. The
// open never waits (a FIFO in the file's place would hold it until a writer
// came) and never takes a terminal as controlling terminal; the type is then
// checked on the open descriptor, so nothing can be swapped in between.
FileRead ReadRegularFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    struct stat entry {};
    if (error == ENOENT || error == ENOTDIR) {
      if (::lstat(file.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
        return {FileRead::Outcome::kDanglingLink, {}, {}};
      return {};
    }
    // A socket refuses to be opened; say what it is rather than the error.
    if (::stat(file.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode))
      return Unreadable(file.string() + " is not a regular file");
    return Unreadable(file.string() + ": " + ErrorText(error));
  }
  const Descriptor descriptor(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Unreadable(file.string() + ": " + ErrorText(errno));
  // A folder in the file's place holds no settings, and no save can replace it.
  if (S_ISDIR(info.st_mode)) return {};
  if (!S_ISREG(info.st_mode)) return Unreadable(file.string() + " is not a regular file");
  // Only the open had to be non-blocking; reads of a regular file are ordinary.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  FileRead read{FileRead::Outcome::kContent, {}, {}};
  std::string& content = read.content;
  // One byte more than the size, so that a file that keeps its size ends with
  // one read returning 0 and no growth.
  content.resize(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
    if (n > 0) {
      used += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return Unreadable(file.string() + ": " + ErrorText(errno));
    }
  }
  content.resize(used);
  return read;
}

// Lets the library's stream extraction read the bytes where they are. That
// extraction is the library's one reading that leaves the value it has built
// so far in place when it meets an error, which is what a file cut short needs.
class InPlaceBuffer : public std::streambuf {
 public:
  InPlaceBuffer(char* first, char* last) { setg(first, first, last); }
};

struct ReadFault {
  std::string message;
  bool at_end = false;  // the input ran out before the value was complete
};

// Reads one value from the front of [first, last) into `result`; whatever
// follows that value is not examined. On a fault `result` keeps what was built.
std::optional<ReadFault> Extract(char* first, char* last, nlohmann::json& result) {
  InPlaceBuffer buffer(first, last);
  std::istream in(&buffer);
  try {
    in >> result;
  } catch (const nlohmann::json::parse_error& e) {
    // The library counts one byte past the input when it ran out of input.
    return ReadFault{e.what(), e.byte > static_cast<std::size_t>(last - first)};
  } catch (const std::exception& e) {
    return ReadFault{e.what(), false};
  }
  return std::nullopt;
}

bool IsNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// True when arrays and objects lie more than `limit` levels deep. Walks with a
// stack of its own: the value may be nested far deeper than the thread's stack.
bool NestedDeeperThan(const nlohmann::json& root, std::size_t limit) {
  std::vector<std::pair<const nlohmann::json*, std::size_t>> open;  // a container and its level
  if (root.is_structured()) open.emplace_back(&root, 1);
  while (!open.empty()) {
    const auto [value, level] = open.back();
    open.pop_back();
    if (level > limit) return true;
    for (const nlohmann::json& child : *value)
      if (child.is_structured()) open.emplace_back(&child, level + 1);
  }
  return false;
}

// Why `file` must not be written: it is something other than a regular file
// (or a link to one), or a link that leads nowhere. Empty when it may.
std::string WriteRefusal(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0)
    return S_ISREG(info.st_mode) ? std::string() : file.string() + " is not a regular file";
  const int error = errno;
  if (error != ENOENT) return file.string() + ": " + ErrorText(error);
  // Nothing there. Through a link, writing would make a file at a place that
  // only the link names, which may not be where the user keeps it.
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    std::error_code ignored;
    return file.string() + " links to " + std::filesystem::read_symlink(file, ignored).string() +
           ", which does not exist";
  }
  return {};
}

}  // namespace

std::filesystem::path SchedulerSettings::SettingsFolder() const {
  if (host == nullptr) return {};
  return std::filesystem::path(host->ConfigDirectory()) / "plugins" / "settings";
}

std::filesystem::path SchedulerSettings::SettingsFile() const { return SettingsFolder() / kFileName; }

bool SchedulerSettings::CreateSettingsDirectory() const {
  if (host == nullptr) return false;
  const QString folder = ToQString(SettingsFolder());
  if (QFileInfo(folder).isDir()) return true;
  return QDir().mkpath(folder);
}

void SchedulerSettings::Save(nlohmann::json document) {
  if (host == nullptr) return;
  if (!write_refusal.empty()) {
    PrintLine("Cannot write settings: " + write_refusal);
    return;
  }
  if (!CreateSettingsDirectory()) {
    PrintLine("Cannot create settings directory.");
    return;
  }
  try {
    // Serialised before the file is touched: an unencodable string leaves the
    // last good file as it was.
    const std::string text = document.dump(4, ' ', false, nlohmann::json::error_handler_t::strict);

    const std::filesystem::path path = SettingsFile();
    const std::string refusal = WriteRefusal(path);
    if (!refusal.empty()) {
      PrintLine("Cannot write settings: " + refusal);
      return;
    }
    // Written beside the old file and renamed over it on commit, so a crash or
    // a full disk leaves either the old file or the new one, never a torn one.
    // Through a link, QSaveFile writes the file the link leads to and keeps
    // the link.
    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
      PrintLine("Cannot write settings: " + file.errorString().toStdString());
      return;
    }
    const qint64 written = file.write(text.data(), static_cast<qint64>(text.size()));
    if (written != static_cast<qint64>(text.size())) {
      PrintLine("Cannot write settings: " + file.errorString().toStdString());
      file.cancelWriting();
      return;
    }
    if (!file.commit()) PrintLine("Cannot write settings: " + file.errorString().toStdString());
  } catch (const std::exception& e) {
    PrintLine(std::string("Cannot write settings: ") + e.what());
  }
}

nlohmann::json SchedulerSettings::Load() {
  nlohmann::json result;
  if (host == nullptr) return result;
  const std::filesystem::path file = SettingsFile();
  FileRead read;
  try {
    read = ReadRegularFile(file);
  } catch (const std::exception& e) {  // no memory for the content
    read = Unreadable(file.string() + ": " + e.what());
  }
  switch (read.outcome) {
    case FileRead::Outcome::kContent:
      break;
    case FileRead::Outcome::kNoFile:
      return result;
    case FileRead::Outcome::kDanglingLink: {
      // Read as no file. Should the target turn up later in the session (a
      // drive mounted late), a save would replace a file that was never read.
      std::error_code ignored;
      write_refusal = file.string() + " links to " + std::filesystem::read_symlink(file, ignored).string() +
                      ", which was missing when the settings were read, so nothing is written through it";
      return result;
    }
    case FileRead::Outcome::kUnreadable:
      PrintLine("Cannot read settings: " + read.reason);
      write_refusal = file.string() + " could not be read, so it is left as it is";
      return result;
  }

  std::string& content = read.content;
  char* const first = content.data();
  std::optional<ReadFault> fault = Extract(first, first + content.size(), result);
  // A number that the end of the file cut short reads as a smaller number (a
  // next run of 17120 instead of sixteen digits). When the input ran out right
  // after a digit, the last token may be such a number: read again without
  // it. (Where it sits in the value cannot be told afterwards: an object's
  // members are ordered by key, not by reading.) Had the input run out inside
  // a string, both readings build the same value.
  if (fault && fault->at_end && !content.empty() && content.back() >= '0' && content.back() <= '9') {
    std::size_t keep = content.size();
    while (keep > 0 && IsNumberByte(content[keep - 1])) --keep;
    result = nullptr;
    Extract(first, first + keep, result);
  }
  // Refused before anyone copies or prints it, which recurses once per level.
  // The library builds and destroys values without recursion.
  if (NestedDeeperThan(result, kMaxDepth)) {
    result = nullptr;
    PrintLine("Cannot read settings: the document is nested more than " + std::to_string(kMaxDepth) +
              " levels deep");
    KeepUnreadableFile(file);
    return result;
  }
  if (fault) {
    PrintLine("Cannot read settings: " + fault->message);
    KeepUnreadableFile(file);
  }
  return result;
}
