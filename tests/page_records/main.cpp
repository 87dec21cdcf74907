// The page's generated records as a program of its own, for scripts/generate-page-records:
//
//   quorvex-page-records    (prints the module on stdout)

#include <iostream>

#include "app/page_records.h"

int main() {
  std::cout << quorvex::app::page_records_typescript();
  std::cout.flush();
  return std::cout.good() ? 0 : 1;
}
