// The time-ordered list of a Cron's tasks, held by value. The Lock policy
// guards the entries; with NullLock the owning Cron's caller serialises.
#pragma once

#include <cstddef>
#include <vector>

#include "cronkit/task.h"

namespace cronkit {

template <typename Lock>
class TaskQueue {
 public:
  // Appends a copy; does not sort.
  void push(Task& task);
  // Erases the first entry, in queue order, with the task's name.
  void remove(Task& task);
  // Ascending next_time; ties in no defined order.
  void sort();

  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  Task& operator[](std::size_t i) { return entries[i]; }
  const Task& operator[](std::size_t i) const { return entries[i]; }
  void clear();

 private:
  Lock lock_policy;
  std::vector<Task> entries;
};

}  // namespace cronkit
