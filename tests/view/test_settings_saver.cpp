// Child process of the kill test: saves a changing task list into the given
// configuration folder, over and over, until it is killed.
#include <cstdint>
#include <cstdio>

#include "FakeHost.h"
#include "SchedulerSettings.h"
#include "test_settings_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <configuration folder>\n", argv[0]);
    return 2;
  }
  fake::FakeResourceManager host(argv[1]);
  SchedulerSettings settings(&host);
  for (std::int64_t generation = 0;; ++generation) settings.Save(settings_test::GenerationList(generation));
}
