// Without libFuzzer (a compiler other than clang): runs each file named on
// the command line through the harness, then, with -runs=N, N random
// mutations of them. Enough to replay a corpus or a crash and to smoke-test.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string input, std::mt19937& random) {
  int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits; ++i) {
    std::size_t at = input.empty() ? 0 : random() % input.size();
    switch (random() % 4) {
      case 0: if (!input.empty()) input[at] = static_cast<char>(random()); break;
      case 1: input.insert(at, 1, static_cast<char>(random())); break;
      case 2: if (!input.empty()) input.erase(at, 1 + random() % 16); break;
      default: {  // duplicate a slice, which makes deep nesting and long lines
        std::size_t length = input.empty() ? 0 : random() % (input.size() - at + 1);
        input.insert(at, input.substr(at, length));
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 0;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::atol(arg.c_str() + 6);
      continue;
    }
    std::ifstream in(arg, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", arg.c_str());
      return 1;
    }
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    RunOne(corpus.back());
  }
  std::mt19937 random(12345);
  for (long i = 0; i < runs && !corpus.empty(); ++i) RunOne(Mutate(corpus[random() % corpus.size()], random));
  std::fprintf(stderr, "%zu inputs and %ld mutations ran\n", corpus.size(), runs);
  return 0;
}
