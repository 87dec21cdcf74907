// A compiled stand-in for a toolchain's program in tests: asked anything, it prints the text of the file
// beside it named as itself with ".version" added (`node` prints `node.version`), so a test sets the
// version a copy of it answers and replaces the copy to stand for another program.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

int main(int, char** argv) {
  char self[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string program = length > 0 ? std::string(self, std::size_t(length)) : std::string(argv[0]);
  std::FILE* version = std::fopen((program + ".version").c_str(), "rb");
  if (!version) return 1;
  char buffer[256];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, version)) > 0) std::fwrite(buffer, 1, read, stdout);
  std::fclose(version);
  return 0;
}
