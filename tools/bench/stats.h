// Medians and percentiles of measured samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

// Interpolates between the two nearest ranks: for 1, 2, 3, 10 at 0.9 the rank is 2.7, giving 3 + 7
// * 0.7 = 7.9. No samples give NAN; fraction must lie within 0 to 1.
inline double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return NAN;
  std::sort(samples.begin(), samples.end());
  const double at = fraction * static_cast<double>(samples.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(at));
  const size_t above = std::min(below + 1, samples.size() - 1);
  return samples[below] + (samples[above] - samples[below]) * (at - static_cast<double>(below));
}

inline double Median(std::vector<double> samples) { return Percentile(std::move(samples), 0.5); }

}  // namespace bench
