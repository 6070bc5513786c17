#include "SchedulerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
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
#include "TaskFileMembers.h"
#include "WholeFile.h"
#include "cronkit/cron_data.h"

using pluginlog::Outside;
using pluginlog::PrintLine;

namespace {

constexpr const char* kFileName = "SchedulerSettings.json";
constexpr const char* kKeptSuffix = ".bad";
constexpr const char* kTheirsSuffix = ".changed";

QString ToQString(const std::filesystem::path& path) {
  const std::string& text = path.native();
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// std::strerror may share one buffer between threads; this does not.
std::string ErrorText(int error) { return std::system_category().message(error); }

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
  mode_t mode = 0600;   // kContent: the permission bits of the file read (a link's target)
  struct stat info {};  // kContent: the file as it was opened
};

FileRead Unreadable(std::string reason) { return {FileRead::Outcome::kUnreadable, {}, std::move(reason)}; }

// Reads the file whole if it is a regular file, after following links. The
// open never waits (a FIFO in the file's place would hold it until a writer
// came) and never takes a terminal as controlling terminal; the type is then
// checked on the open descriptor, so nothing can be swapped in between.
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t limit) {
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
  const std::string too_large =
      file.string() + " is larger than " + std::to_string(limit) + " bytes, more than any task list needs";
  if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > limit) return Unreadable(too_large);
  // Only the open had to be non-blocking; reads of a regular file are ordinary.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  FileRead read{FileRead::Outcome::kContent, {}, {}, info.st_mode & 07777, info};
  std::string& content = read.content;
  // One byte more than the size, so that a file that keeps its size ends with
  // one read returning 0 and no growth. A file that grows while it is read
  // (or reports no size, as /proc does) is read up to one byte past the limit.
  const std::size_t cap = limit + 1;
  content.resize(std::min(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, cap));
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      if (used == cap) return Unreadable(too_large);
      content.resize(std::min(content.size() * 2, cap));
    }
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
  const char* Position() const { return gptr(); }
};

struct ReadFault {
  std::string message;  // the library's, for the log
  bool at_end = false;  // the input ran out before the value was complete
  std::size_t byte = 0;  // where the reading stopped, counted from 1; 0: unknown
};

// "line 3, column 7" of the byte counted from 1, as an editor counts them.
std::string PlaceOf(const std::string& content, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, content.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (content[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reads one value from the front of [first, last) into `result`; whatever
// follows that value is not examined. On a fault `result` keeps what was built.
// `used`, when given, is set to the bytes the reading took.
std::optional<ReadFault> Extract(char* first, char* last, nlohmann::json& result, std::size_t* used = nullptr) {
  InPlaceBuffer buffer(first, last);
  std::istream in(&buffer);
  const auto taken = [&] {
    if (used) *used = static_cast<std::size_t>(buffer.Position() - first);
  };
  try {
    in >> result;
    taken();
  } catch (const nlohmann::json::parse_error& e) {
    // The library counts one byte past the input when it ran out of input.
    return ReadFault{e.what(), e.byte > static_cast<std::size_t>(last - first), e.byte};
  } catch (const std::exception& e) {
    return ReadFault{e.what(), false, 0};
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

// The kind of a JSON value, for messages.
const char* KindOf(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::boolean:
      return "true or false";
    case nlohmann::json::value_t::binary:
      return "binary data";
    case nlohmann::json::value_t::discarded:
      return "nothing";
    default:
      return "a number";
  }
}

// Why a task reading its record would lose this member (the task's reader
// takes each member with the library's typed conversion and drops what that
// refuses); empty when it reads. Members it does not know are ignored there.
std::string MemberProblem(const std::string& key, const nlohmann::json& value) {
  const auto wrong = [&](const char* expected) {
    return "\"" + key + "\" is " + KindOf(value) + ", not " + expected;
  };
  constexpr std::size_t kLongest = cronkit::kLongestExpression;
  if (key == taskfile::member::kCronLine && value.is_string() && value.get_ref<const std::string&>().size() > kLongest)
    return "\"cron_line\" is longer than the " + std::to_string(kLongest) + " bytes of an expression";
  if (key == taskfile::member::kCronLine || key == taskfile::member::kName || key == taskfile::member::kSubAction)
    return value.is_string() ? std::string() : wrong("a text");
  if (key == taskfile::member::kRun) return value.is_boolean() ? std::string() : wrong("true or false");
  if (key == taskfile::member::kAction)
    return value.is_number() || value.is_boolean() ? std::string() : wrong("a number");
  if (key == taskfile::member::kNextRun) {
    // A task reads true or false as no count at all (unlike "action").
    if (!value.is_number()) return wrong("a number");
    const bool fits =
        value.is_number_float()
            ? value.get<double>() >= -9223372036854775808.0 && value.get<double>() < 9223372036854775808.0
            : !value.is_number_unsigned() ||
                  value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return fits ? std::string() : "\"next_run\" is outside the range of a 64-bit count";
  }
  return {};
}

bool IsRecordKey(const std::string& key) {
  for (const char* known : taskfile::member::kAll)
    if (key == known) return true;
  return false;
}

// Whether an object holds anything of a task: a member a task has, with a
// value (a record cut short after its key holds null). Anything else would
// only make a task of defaults that was never in the list.
bool HoldsATask(const nlohmann::json& object) {
  for (const auto& [key, value] : object.items())
    if (IsRecordKey(key) && !value.is_null()) return true;
  return false;
}

// Keeps the first few problems of a long list for the message, and counts the rest.
class ProblemList {
 public:
  void Add(std::string problem) {
    if (shown_.size() < kShown)
      shown_.push_back(std::move(problem));
    else
      ++more_;
  }
  std::string Text() const {
    std::string text;
    for (const std::string& problem : shown_) text += (text.empty() ? "" : "; ") + problem;
    if (more_ > 0) text += "; and " + std::to_string(more_) + " more";
    return text;
  }

 private:
  static constexpr std::size_t kShown = 3;
  std::vector<std::string> shown_;
  std::size_t more_ = 0;
};

// Turns what the file held into a list of task records: a lone record becomes
// a list of one; other values, and list elements that are not records, are
// dropped and described in `problems`, as are members a task cannot read.
nlohmann::json TaskList(nlohmann::json document, ProblemList& problems) {
  if (document.is_object()) {
    // Members no record has would be dropped by the first save; an object of
    // them is more likely a list of tasks in some other form than one task.
    for (const auto& [key, value] : document.items())
      if (!IsRecordKey(key)) problems.Add("the file holds an object with \"" + key + "\", which no task has");
    if (!HoldsATask(document)) {
      if (document.empty()) problems.Add("the file holds an empty object, not a list of tasks");
      return nlohmann::json::array();
    }
    nlohmann::json list = nlohmann::json::array();
    list.push_back(std::move(document));
    document = std::move(list);
  }
  if (!document.is_array()) {
    problems.Add(std::string("the file holds ") + KindOf(document) + ", not a list of tasks");
    return nullptr;
  }
  nlohmann::json records = nlohmann::json::array();
  std::size_t number = 0;
  for (nlohmann::json& element : document) {
    ++number;
    const std::string which = "entry " + std::to_string(number);
    if (!element.is_object()) {
      problems.Add(which + " is " + KindOf(element) + ", not a task");
      continue;
    }
    if (!HoldsATask(element)) {
      problems.Add(which + " has none of a task's members");
      continue;
    }
    for (const auto& [key, value] : element.items())
      if (std::string problem = MemberProblem(key, value); !problem.empty()) problems.Add(which + ": " + problem);
    records.push_back(std::move(element));
  }
  return records;
}

// How many tasks a load made, in words.
std::string TasksRead(std::size_t count) {
  if (count == 0) return "no task was read";
  if (count == 1) return "1 task was read";
  return std::to_string(count) + " tasks were read";
}

SchedulerSettings::Stamp StampOf(const struct stat& info) {
  return {true,
          static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

// The file as it is now, after following links; a stamp of nothing when
// there is none.
SchedulerSettings::Stamp StampNow(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return StampOf(info);
}

// Counts the elements of the document's top-level array, without building
// any, and stops once there are more than `limit_`, or at the first fault of
// the text, which the reading proper reports.
class ElementCount final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ElementCount(std::size_t limit) : limit_(limit) {}
  std::size_t Count() const { return count_; }

  bool null() override { return Element(); }
  bool boolean(bool) override { return Element(); }
  bool number_integer(number_integer_t) override { return Element(); }
  bool number_unsigned(number_unsigned_t) override { return Element(); }
  bool number_float(number_float_t, const string_t&) override { return Element(); }
  bool string(string_t&) override { return Element(); }
  bool binary(binary_t&) override { return Element(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(depth_ == 0); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool Element() {
    if (depth_ == 1 && in_list_) ++count_;
    return count_ <= limit_;
  }
  bool Open(bool list) {
    const bool go_on = Element();
    if (list) in_list_ = true;
    ++depth_;
    return go_on;
  }
  bool Close() {
    --depth_;
    return true;
  }

  std::size_t limit_;
  std::size_t depth_ = 0;
  std::size_t count_ = 0;
  bool in_list_ = false;  // the document is an array
};

// The file a save writes: the one a link leads to, so the link stays.
std::filesystem::path WriteTarget(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_symlink(file, error)) return file;
  const std::filesystem::path resolved = std::filesystem::canonical(file, error);
  return error ? file : resolved;
}

}  // namespace

wholefile::FileCalls SchedulerSettings::file_calls = wholefile::kSystemCalls;
std::size_t SchedulerSettings::max_file_bytes = SchedulerSettings::kMaxFileBytes;
std::size_t SchedulerSettings::max_tasks = SchedulerSettings::kMaxTasks;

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

void SchedulerSettings::ReportWrite(const std::string& reason) {
  write_problem = "Cannot write settings: " + reason;
  PrintLine({"Cannot write settings: ", Outside(reason)});
}

bool SchedulerSettings::ChangedElsewhere() const {
  if (host == nullptr || !seen) return false;
  const Stamp now = StampNow(SettingsFile());
  // A file that went holds nothing a save could destroy.
  return now.exists && now != *seen;
}

std::string SchedulerSettings::TheirsCopy() const {
  std::filesystem::path copy = SettingsFile();
  copy += kTheirsSuffix;
  return copy.string();
}

std::string SchedulerSettings::KeepTheirs(const std::filesystem::path& file) {
  FileRead read;
  try {
    read = ReadRegularFile(file, max_file_bytes);
  } catch (const std::exception& e) {
    return file.string() + ": " + e.what();
  }
  if (read.outcome == FileRead::Outcome::kNoFile) return {};
  if (read.outcome != FileRead::Outcome::kContent) return read.reason.empty() ? file.string() + " cannot be read" : read.reason;
  const std::filesystem::path copy = TheirsCopy();
  const std::string failure = wholefile::Replace(WriteTarget(copy), read.content, file_calls, read.mode);
  if (failure.empty()) PrintLine({"Kept the task file as another program left it as ", Outside(copy.string())});
  return failure;
}

bool SchedulerSettings::Save(nlohmann::json document, OverChanges over_changes) {
  return Write([&document] { return document.dump(4, ' ', false, nlohmann::json::error_handler_t::strict); },
               over_changes);
}

bool SchedulerSettings::SaveText(std::string text, OverChanges over_changes) {
  return Write([&text]() -> std::string { return std::move(text); }, over_changes);
}

template <typename MakeText>
bool SchedulerSettings::Write(MakeText&& make_text, OverChanges over_changes) {
  if (host == nullptr) return false;
  if (!write_refusal.empty()) {
    // Printed each time; the panel says it once, with what the load found.
    PrintLine({"Cannot write settings: ", Outside(write_refusal)});
    return false;
  }
  if (!CreateSettingsDirectory()) {
    write_problem = "Cannot create settings directory " + SettingsFolder().string();
    PrintLine("Cannot create settings directory.");
    return false;
  }
  try {
    // Serialised before the file is touched: an unencodable string leaves the
    // last good file as it was.
    const std::string text = make_text();

    const std::filesystem::path path = SettingsFile();
    const std::string refusal = WriteRefusal(path);
    if (!refusal.empty()) {
      ReportWrite(refusal);
      return false;
    }
    if (ChangedElsewhere()) {
      // What another program wrote is not ours to destroy: the panel asks
      // first, and only a copy of it lets a save go on.
      if (over_changes == OverChanges::kHold) {
        PrintLine({"Not saving: ", Outside(path.string()), " was changed by another program"});
        return false;
      }
      if (const std::string failure = KeepTheirs(path); !failure.empty()) {
        ReportWrite("the file another program changed could not be kept: " + failure);
        return false;
      }
    }
    const std::string failure = wholefile::Replace(WriteTarget(path), text, file_calls);
    if (!failure.empty()) {
      ReportWrite(failure);
      return false;
    }
    seen = StampNow(path);
  } catch (const std::exception& e) {
    ReportWrite(e.what());
    return false;
  }
  write_problem.clear();
  return true;
}

void SchedulerSettings::KeepDamagedFile(const std::filesystem::path& file, const std::string& content, mode_t mode,
                                        const std::string& problem) {
  std::filesystem::path kept = file;
  kept += kKeptSuffix;
  // The bytes that were read, not a second copy of the file: that is what the
  // tasks in memory were made from, whatever happened to the file since. With
  // the original's permissions: a private task file has a private copy.
  const std::string failure = wholefile::Replace(WriteTarget(kept), content, file_calls, mode);
  if (failure.empty()) {
    PrintLine({"Kept unreadable settings file as ", Outside(kept.string())});
    read_problem = "Cannot read all of the task file: " + problem + ". The file as it was is kept as " +
                   kept.string() + ".";
    return;
  }
  PrintLine({"Cannot keep unreadable settings file as ", Outside(kept.string()), ": ", Outside(failure)});
  // Without the copy, the next save would destroy what the user might still recover.
  write_refusal = file.string() + " could not be read, nor kept as " + kept.string() + ", so it is left as it is";
  read_problem = "Cannot read all of the task file: " + problem + ". The file could not be kept as " +
                 kept.string() + ", so it is left as it is and changes are not saved.";
}

nlohmann::json SchedulerSettings::Load() {
  nlohmann::json result;
  read_problem.clear();
  if (host == nullptr) return result;
  const std::filesystem::path file = SettingsFile();
  FileRead read;
  try {
    read = ReadRegularFile(file, max_file_bytes);
  } catch (const std::exception& e) {  // no memory for the content
    read = Unreadable(file.string() + ": " + e.what());
  }
  // What this load saw, so that a change by another program shows later.
  seen = read.outcome == FileRead::Outcome::kContent ? StampOf(read.info) : StampNow(file);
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
      PrintLine({"Cannot read settings: ", Outside(read.reason)});
      write_refusal = file.string() + " could not be read, so it is left as it is";
      read_problem =
          "Cannot read settings: " + read.reason + ". The file is left as it is and changes are not saved.";
      return result;
  }

  std::string& content = read.content;
  char* const first = content.data();
  // Counted before anything is built, and refused as a file too large is.
  ElementCount elements(max_tasks);
  nlohmann::json::sax_parse(first, first + content.size(), &elements);
  if (elements.Count() > max_tasks) {
    const std::string problem = file.string() + " lists more than " + std::to_string(max_tasks) +
                                " tasks, more than the panel can hold";
    PrintLine({"Cannot read settings: ", Outside(problem)});
    write_refusal = file.string() + " could not be read, so it is left as it is";
    read_problem = "Cannot read settings: " + problem + ". The file is left as it is and changes are not saved.";
    return result;
  }
  std::optional<ReadFault> fault;
  bool trailing = false;  // the fault is text after a whole value
  // Read strictly first: one value and nothing after it but white space.
  try {
    result = nlohmann::json::parse(first, first + content.size());
  } catch (const std::exception& strict) {
    // Read again the way that keeps what was built before the fault.
    result = nullptr;
    std::size_t used = 0;
    fault = Extract(first, first + content.size(), result, &used);
    // The first value was whole; what the strict reading met lies after it,
    // from the first byte that is no white space.
    if (!fault) {
      const std::size_t more = content.find_first_not_of(" \t\r\n", used);
      fault = ReadFault{std::string("text follows the task list: ") + strict.what(), false,
                        more == std::string::npos ? 0 : more + 1};
      trailing = true;
    }
  }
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
    const std::string problem = "the document is nested more than " + std::to_string(kMaxDepth) + " levels deep";
    PrintLine({"Cannot read settings: ", Outside(problem)});
    KeepDamagedFile(file, content, read.mode, TasksRead(0) + "; " + problem);
    return result;
  }
  ProblemList problems;
  // Nothing read is no list either, but the fault of the text says why.
  if (!(fault && result.is_null())) result = TaskList(std::move(result), problems);
  // The log has the library's words; the user gets what they mean.
  const std::string logged = fault ? fault->message : problems.Text();
  if (logged.empty()) return result;
  PrintLine({"Cannot read settings: ", Outside(logged)});
  std::string problem = TasksRead(result.is_array() ? result.size() : 0) + "; ";
  // A fault of the text says more than what the records it cut short lack.
  if (!fault)
    problem += problems.Text();
  else if (content.find_first_not_of(" \t\r\n") == std::string::npos)
    problem += "the file is empty";
  else if (trailing)
    problem += "more text follows the task list, at " + PlaceOf(content, fault->byte);
  else if (fault->at_end)
    problem += "the file breaks off at " + PlaceOf(content, content.size() + 1);
  else if (fault->byte > 0)
    problem += "the file is not readable as a task list from " + PlaceOf(content, fault->byte) + " on";
  else
    problem += "the file is not readable as a task list";
  KeepDamagedFile(file, content, read.mode, problem);
  return result;
}
