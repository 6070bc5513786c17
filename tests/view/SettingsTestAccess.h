// Reaches the settings file's seams for its tests: the calls a save makes on
// the file it writes, failed here the way full disks, quotas and failing
// drives fail them, and the size bound of a load. User-interface thread only;
// each object puts back what was in place when it goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>

#include "SchedulerSettings.h"

class SchedulerSettingsTestAccess {
 public:
  // How the file system under the settings folder fails.
  struct Failure {
    // Bytes each new file may take; the write that reaches this is cut short
    // there, and the next one fails with `error`, as on a full disk.
    std::size_t room = static_cast<std::size_t>(-1);
    int error = ENOSPC;
    int sync_error = 0;   // fdatasync fails with this, when not 0
    int close_error = 0;  // close fails with this (after closing), when not 0
    // Past `room`, writes claim to have written everything and write nothing,
    // as a file system that drops data would.
    bool drops_silently = false;
  };

  class Failing {
   public:
    explicit Failing(Failure failure) : saved_(SchedulerSettings::file_calls) {
      Current() = failure;
      Written().clear();
      SchedulerSettings::file_calls = {&Write, &Sync, &Close};
    }
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
    ~Failing() { SchedulerSettings::file_calls = saved_; }

   private:
    wholefile::FileCalls saved_;
  };

  class TaskBound {
   public:
    explicit TaskBound(std::size_t tasks) : saved_(SchedulerSettings::max_tasks) {
      SchedulerSettings::max_tasks = tasks;
    }
    TaskBound(const TaskBound&) = delete;
    TaskBound& operator=(const TaskBound&) = delete;
    ~TaskBound() { SchedulerSettings::max_tasks = saved_; }

   private:
    std::size_t saved_;
  };

  class Bound {
   public:
    explicit Bound(std::size_t bytes) : saved_(SchedulerSettings::max_file_bytes) {
      SchedulerSettings::max_file_bytes = bytes;
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    ~Bound() { SchedulerSettings::max_file_bytes = saved_; }

   private:
    std::size_t saved_;
  };

 private:
  static Failure& Current() {
    static Failure failure;
    return failure;
  }
  // Bytes written so far to each open file, by descriptor.
  static std::map<int, std::size_t>& Written() {
    static std::map<int, std::size_t> written;
    return written;
  }
  static ssize_t Write(int fd, const void* data, std::size_t size) {
    std::size_t& used = Written()[fd];
    const std::size_t room = Current().room;
    if (used >= room && Current().drops_silently) return static_cast<ssize_t>(size);
    if (used >= room) {
      errno = Current().error;
      return -1;
    }
    const std::size_t n = size < room - used ? size : room - used;
    const ssize_t done = ::write(fd, data, n);
    if (done > 0) used += static_cast<std::size_t>(done);
    return done;
  }
  static int Sync(int fd) {
    if (Current().sync_error == 0) return ::fdatasync(fd);
    errno = Current().sync_error;
    return -1;
  }
  static int Close(int fd) {
    Written().erase(fd);
    const int result = ::close(fd);
    if (Current().close_error == 0) return result;
    errno = Current().close_error;
    return -1;
  }
};
