// The host's saved lighting profiles. Owned by the host; used on the
// user-interface thread only.
#pragma once

#include <string>
#include <vector>

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // Loads and applies the saved profile of that name; false when it cannot.
  virtual bool ActivateProfile(std::string name) = 0;

  // The saved profiles' names, in the store's order.
  std::vector<std::string> profileNames;
};
