// Writes a synthetic unit set into a directory:
//   unitdocs_make_units [--code-like] [--prefix P] DIR [UNITS [LINES_PER_UNIT]]
// --code-like writes units shaped like real code instead of the dense ones.
// then, for example: cd DIR && unitdocs /FP /O../out.txt .

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "synthetic_units.h"

int main(int argc, char** argv) {
  unitdocs::bench::SyntheticSetShape shape;
  const char* program = argv[0];
  while (argc > 1 && argv[1][0] == '-') {
    if (std::strcmp(argv[1], "--code-like") == 0) {
      shape.Style = unitdocs::bench::SetStyle::CodeLike;
      shape.LinesPerUnit = 700;
    } else if (std::strcmp(argv[1], "--prefix") == 0 && argc > 2) {
      shape.Prefix = argv[2];
      --argc;
      ++argv;
    } else {
      argc = 0;
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s [--code-like] [--prefix P] DIR [UNITS [LINES_PER_UNIT]]\n", program);
    return 2;
  }
  if (argc > 2) shape.Units = std::atoi(argv[2]);
  if (argc > 3) shape.LinesPerUnit = std::atoi(argv[3]);
  if (shape.Units < 1 || shape.LinesPerUnit < 1) {
    std::fprintf(stderr, "UNITS and LINES_PER_UNIT must be positive\n");
    return 2;
  }
  ::mkdir(argv[1], 0777);
  try {
    unitdocs::bench::SyntheticSet set = unitdocs::bench::WriteSyntheticSet(argv[1], shape);
    std::printf("%zu units, %zu files, %llu lines, %llu bytes in %s\n", set.Units.size(), set.Files.size(),
                static_cast<unsigned long long>(set.Lines), static_cast<unsigned long long>(set.Bytes),
                argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
