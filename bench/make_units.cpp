// Writes a synthetic unit set into a directory:
//   unitdocs_make_units DIR [UNITS [LINES_PER_UNIT]]
// then, for example: cd DIR && unitdocs /FP /O../out.txt .

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "synthetic_units.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s DIR [UNITS [LINES_PER_UNIT]]\n", argv[0]);
    return 2;
  }
  unitdocs::bench::SyntheticSetShape shape;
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
