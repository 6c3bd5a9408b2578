// Writes the byte-torture unit into the directory named on the command line.

#include <cstdio>

#include "support/byte_torture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: unitdocs_byte_torture DIR\n");
    return 2;
  }
  std::string path = unitdocs::WriteByteTortureSet(unitdocs::MakeByteTortureSet(), argv[1]);
  if (path.empty()) {
    std::perror(argv[1]);
    return 1;
  }
  std::puts(path.c_str());
  return 0;
}
