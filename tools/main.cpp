#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CronTool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Arguments stay raw bytes: an expression is looked up byte for byte.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return lumora_cron::run(args, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    // Only resource exhaustion can get here; say so rather than abort.
    std::cout.flush();
    std::cerr << "lumora-cron: internal error: " << e.what() << '\n';
    return 4;
  }
}
