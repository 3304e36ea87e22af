// tarvo-tree: shows, checks, repairs, exports and imports a whole menu tree.
#include <iostream>
#include <string>
#include <vector>

#include "tree/tree_tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = tarvo::RunTreeTool(arguments, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
