// Standard output diverted into a temporary file while the object lives, so a
// test can compare what the code under test printed. Keep it short-lived: Qt
// Test reports on standard output too. The file never blocks a writer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = ::dup(STDOUT_FILENO);
    if (file_ && saved_ >= 0) ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() {
    if (finished_) return;
    // Unfinished (a failed check returned early): show what was captured.
    const std::string text = Finish();
    std::fwrite(text.data(), 1, text.size(), stdout);
  }

  // What has reached the file so far. stdio is not flushed first, so text the
  // code under test left in its buffer is not there yet. The capture goes on.
  std::string Written() const {
    if (finished_) return text_;
    std::string text;
    if (!file_) return text;
    // pread leaves the offset shared with standard output where it is.
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::pread(::fileno(file_), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  // Ends the capture; returns everything printed, stdio's buffer included.
  std::string Finish() {
    if (finished_) return text_;
    std::fflush(stdout);
    Restore();
    text_ = Written();
    Close();
    return text_;
  }

  // Ends the capture; returns only what had been flushed before the call.
  std::string FinishFlushed() {
    if (finished_) return text_;
    const std::string text = Written();
    std::fflush(stdout);
    Restore();
    Close();
    text_ = text;
    return text_;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  void Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    finished_ = true;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
  bool finished_ = false;
  std::string text_;
};
