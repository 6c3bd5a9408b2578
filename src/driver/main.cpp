/*
 * Passes the arguments, less the program name, to unitdocs::Main.
 */
#include <string>
#include <vector>

#include "driver/main_sequence.h"

int main(int argc, char** argv) { return unitdocs::Main(std::vector<std::string>(argv + 1, argv + argc)); }
