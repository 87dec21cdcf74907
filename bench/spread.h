#pragma once
// The figures a bench reports for a set of runs or of paired ratios: the least, the median (the mean
// of the two middle values for an even count) and the largest.

#include <algorithm>
#include <vector>

namespace quorvex::bench {

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

// All zero for no values.
inline Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

}  // namespace quorvex::bench
