// Prints the build of the Qt it runs with, for the configure step to record
// beside the Qt version the plugin was compiled against.
#include <QLibraryInfo>
#include <cstdio>

int main() {
  std::fputs(QLibraryInfo::build(), stdout);
  return 0;
}
