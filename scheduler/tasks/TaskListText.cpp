/*
 * Builds the JSON text of a task list in one pass, appending to a single string. Of lays out
 * brackets, line breaks and keys itself and sends each text member through AppendString, which
 * checks the UTF-8 before it quotes and escapes. One invalid text ends the whole call, so the
 * caller gets complete text or none. No state outlives a call.
 */
#include "TaskListText.h"

#include <cstdint>

#include "TaskFileMembers.h"

namespace tasklisttext {

namespace {

// Valid UTF-8 as the library's strict writer takes it: no overlong form, no
// surrogate, nothing past U+10FFFF, no cut sequence.
bool ValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // E0 9F BF would be U+07FF, which fits two bytes; ED A0 80 would be U+D800, a surrogate.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Must come before the reads below: length is at least 2 here, so s[i + 1] is then within the
    // text.
    if (i + length > n) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += length;
  }
  return true;
}

// A JSON string as the library writes it without forcing ASCII.
bool AppendString(std::string& out, const std::string& text) {
  if (!ValidUtf8(text)) return false;
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return true;
}

// The key goes out unescaped, so it must need no escaping.
void AppendKey(std::string& out, const char* key, bool first) {
  out += first ? "\n        \"" : ",\n        \"";
  out += key;
  out += "\": ";
}

}  // namespace

std::optional<std::string> Of(const std::vector<const TaskRecord*>& records) {
  // The loop's layout would give "[\n]" for no records.
  if (records.empty()) return std::string("[]");
  std::string out;
  // Only a starting size; longer records make the string grow.
  out.reserve(records.size() * 160);
  out += '[';
  bool first_record = true;
  // The stored members in the library's (sorted) order of keys.
  for (const TaskRecord* record : records) {
    out += first_record ? "\n    {" : ",\n    {";
    first_record = false;
    AppendKey(out, taskfile::member::kAction, true);
    out += std::to_string(record->action);
    AppendKey(out, taskfile::member::kCronLine, false);
    if (!AppendString(out, record->StoredExpression())) return std::nullopt;
    AppendKey(out, taskfile::member::kName, false);
    if (!AppendString(out, record->name)) return std::nullopt;
    AppendKey(out, taskfile::member::kNextRun, false);
    out += std::to_string(static_cast<std::int64_t>(record->next_run.time_since_epoch().count()));
    AppendKey(out, taskfile::member::kRun, false);
    out += record->running ? "true" : "false";
    // Left out for kLightsOff and kNoAction, even if sub_action holds text.
    if (TaskRecord::HasSubAction(record->action)) {
      AppendKey(out, taskfile::member::kSubAction, false);
      if (!AppendString(out, record->sub_action)) return std::nullopt;
    }
    out += "\n    }";
  }
  out += "\n]";
  return out;
}

}  // namespace tasklisttext
