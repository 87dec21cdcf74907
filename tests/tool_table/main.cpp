// The window's tool table as a program of its own, for scripts/generate-tool-table:
//
//   quorvex-tool-table    (prints the module on stdout)

#include <iostream>

#include "agent/tools/agent_tool_table.h"

int main() {
  std::cout << quorvex::tools::agent_tool_table_typescript();
  std::cout.flush();
  return std::cout.good() ? 0 : 1;
}
