#include <cstdio>

int main() {
  std::puts("UNITDOCS");
  return 0;
}
