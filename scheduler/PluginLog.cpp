#include "PluginLog.h"

#include <cstdio>

namespace pluginlog {

void PrintLine(std::string_view line) {
  // One write for the line and its break, so lines from the task threads and
  // the user-interface thread never interleave mid-line.
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace pluginlog
