#include "SchedulerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <cctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ResourceManager.h"
#include "PluginLog.h"

using pluginlog::PrintLine;

namespace {

constexpr const char* kFileName = "SchedulerSettings.json";
constexpr const char* kKeptSuffix = ".bad";

QString ToQString(const std::filesystem::path& path) {
  const std::string& text = path.native();
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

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

// Builds the document the way the library's own stream extraction does, so
// that a file cut short keeps the values read before the fault (an object
// whose last key was read but whose value was not holds that key with null).
// It also remembers the last number read: one that the end of the file cut
// short would otherwise come back as a different, smaller number.
class PartialDocumentBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit PartialDocumentBuilder(nlohmann::json& root) : root_(root) {}

  bool null() override { return Value(nullptr); }
  bool boolean(bool value) override { return Value(value); }
  bool number_integer(number_integer_t value) override { return Number(value); }
  bool number_unsigned(number_unsigned_t value) override { return Number(value); }
  bool number_float(number_float_t value, const string_t&) override { return Number(value); }
  bool string(string_t& value) override { return Value(std::move(value)); }
  bool binary(binary_t& value) override { return Value(nlohmann::json::binary(std::move(value))); }
  bool start_object(std::size_t) override {
    stack_.push_back(Place(nlohmann::json::value_t::object));
    last_number_ = nullptr;
    return true;
  }
  bool key(string_t& name) override {
    // The member exists, as null, from the moment its key is read.
    member_ = &(*stack_.back())[name];
    last_number_ = nullptr;
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    last_number_ = nullptr;
    return true;
  }
  bool start_array(std::size_t) override {
    stack_.push_back(Place(nlohmann::json::value_t::array));
    last_number_ = nullptr;
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    last_number_ = nullptr;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    failed_ = true;
    error_position_ = position;
    message_ = error.what();
    return false;
  }

  bool Failed() const { return failed_; }
  const std::string& ErrorMessage() const { return message_; }
  // Bytes read when the parser gave up; one past the input at its end.
  std::size_t ErrorPosition() const { return error_position_; }
  bool EndedOnNumber() const { return last_number_ != nullptr; }
  void DropLastNumber() {
    if (last_number_ != nullptr) *last_number_ = nullptr;
  }

 private:
  template <typename T>
  bool Number(T value) {
    last_number_ = Place(value);
    return true;
  }
  template <typename T>
  bool Value(T&& value) {
    Place(std::forward<T>(value));
    last_number_ = nullptr;
    return true;
  }
  // Stores a value where the parser stands: the root, the next array element
  // or the member whose key was read last. Pointers into arrays stay valid
  // only until the next element is added, which is why last_number_ is
  // cleared by every later event.
  template <typename T>
  nlohmann::json* Place(T&& value) {
    if (stack_.empty()) {
      root_ = nlohmann::json(std::forward<T>(value));
      return &root_;
    }
    if (stack_.back()->is_array()) {
      stack_.back()->emplace_back(std::forward<T>(value));
      return &stack_.back()->back();
    }
    *member_ = nlohmann::json(std::forward<T>(value));
    return member_;
  }

  nlohmann::json& root_;
  std::vector<nlohmann::json*> stack_;  // open arrays and objects, innermost last
  nlohmann::json* member_ = nullptr;    // the member whose key was read last
  nlohmann::json* last_number_ = nullptr;
  bool failed_ = false;
  std::size_t error_position_ = 0;
  std::string message_;
};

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
  if (!CreateSettingsDirectory()) {
    PrintLine("Cannot create settings directory.");
    return;
  }
  try {
    // Serialised before the file is touched: an unencodable string leaves the
    // last good file as it was.
    const std::string text = document.dump(4, ' ', false, nlohmann::json::error_handler_t::strict);

    // Written beside the old file and renamed over it on commit, so a crash or
    // a full disk leaves either the old file or the new one, never a torn one.
    QSaveFile file(ToQString(SettingsFile()));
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
  std::string content;
  {
    // A folder in the file's place opens on this platform but cannot be read.
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) return result;
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in.is_open()) return result;
    try {
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
      PrintLine(std::string("Cannot read settings: ") + e.what());
      return result;
    }
  }
  PartialDocumentBuilder builder(result);
  try {
    // One value from the start of the file; whatever follows it is not examined.
    nlohmann::json::sax_parse(content.data(), content.data() + content.size(), &builder,
                              nlohmann::json::input_format_t::json, false);
  } catch (const std::exception& e) {
    PrintLine(std::string("Cannot read settings: ") + e.what());
    return result;
  }
  if (builder.Failed()) {
    PrintLine(std::string("Cannot read settings: ") + builder.ErrorMessage());
    // A valid number always ends in a digit: if the file breaks off right
    // after one, its last digits may be missing, so it was not read in full.
    if (builder.EndedOnNumber() && builder.ErrorPosition() > content.size() && !content.empty() &&
        std::isdigit(static_cast<unsigned char>(content.back())))
      builder.DropLastNumber();
    KeepUnreadableFile(file);
  }
  return result;
}
