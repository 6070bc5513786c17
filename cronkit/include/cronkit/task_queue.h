// The time-ordered list of a Cron's tasks, held by value and owned by the
// queue. The Lock policy guards each change of the entries; with NullLock the
// owning Cron's caller serialises every call, so one thread at a time uses it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "cronkit/task.h"

namespace cronkit {

template <typename Lock>
class TaskQueue {
 public:
  // Appends a copy; does not sort.
  void push(Task& task);
  // Erases the first entry, in queue order, with the task's name.
  void remove(Task& task) { remove_named(task.name); }
  // The same by name; true when an entry was erased.
  bool remove_named(const std::string& name);
  // Ascending next_time; ties in no defined order. Allocates nothing.
  void sort();

  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  Task& operator[](std::size_t i) { return entries[i]; }
  const Task& operator[](std::size_t i) const { return entries[i]; }
  void clear();

 private:
  Lock lock_policy;
  std::vector<Task> entries;  // owned; changed under lock_policy by the calling thread
};

template <typename Lock>
void TaskQueue<Lock>::push(Task& task) {
  std::lock_guard<Lock> guard(lock_policy);
  entries.push_back(task);
}

template <typename Lock>
bool TaskQueue<Lock>::remove_named(const std::string& name) {
  std::lock_guard<Lock> guard(lock_policy);
  // Compared before anything moves: `name` may live in one of the entries.
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&name](const Task& t) { return t.name == name; });
  if (it == entries.end()) return false;
  entries.erase(it);
  return true;
}

template <typename Lock>
void TaskQueue<Lock>::sort() {
  std::lock_guard<Lock> guard(lock_policy);
  // An in-place sort: no buffer, so re-sorting after a run allocates nothing.
  std::sort(entries.begin(), entries.end());
}

template <typename Lock>
void TaskQueue<Lock>::clear() {
  std::lock_guard<Lock> guard(lock_policy);
  entries.clear();
}

}  // namespace cronkit
