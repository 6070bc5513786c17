// The lock policy of a Cron that its owner already serialises: taking and
// releasing it does nothing.
#pragma once

namespace cronkit {

class NullLock {
 public:
  void lock() {}
  void unlock() {}
};

}  // namespace cronkit
