#pragma once
// Measurements of rendered sound for tests: levels over time and where the energy sits in
// the spectrum.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::testing {

inline double rms(std::span<const std::int16_t> s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  if (from >= to) return 0.0;
  double acc = 0;
  for (std::size_t i = from; i < to; ++i) acc += double(s[i]) * s[i];
  return std::sqrt(acc / double(to - from)) / 32768.0;
}

inline double rmsSeconds(std::span<const std::int16_t> s, double t0, double t1, int rate = 44100) {
  return rms(s, std::size_t(t0 * rate), std::size_t(t1 * rate));
}

inline void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2.0 * 3.14159265358979323846 / double(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

// Power-weighted mean frequency in Hz over Hann-windowed blocks of 2048 samples.
inline double spectralCentroid(std::span<const std::int16_t> s, int rate = 44100) {
  constexpr std::size_t n = 2048;
  double num = 0, den = 0;
  std::vector<std::complex<double>> buf(n);
  for (std::size_t start = 0; start + n <= s.size(); start += n / 2) {
    for (std::size_t i = 0; i < n; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * double(i) / double(n - 1));
      buf[i] = double(s[start + i]) / 32768.0 * w;
    }
    fft(buf);
    for (std::size_t k = 1; k < n / 2; ++k) {
      const double p = std::norm(buf[k]);
      num += p * double(k) * rate / double(n);
      den += p;
    }
  }
  return den > 0 ? num / den : 0.0;
}

// Frequency of the strongest bin over the whole signal (zero-padded to a power of two).
inline double dominantFrequency(std::span<const std::int16_t> s, int rate = 44100) {
  std::size_t n = 1;
  while (n < s.size()) n <<= 1;
  std::vector<std::complex<double>> buf(n);
  for (std::size_t i = 0; i < s.size(); ++i) buf[i] = double(s[i]);
  fft(buf);
  std::size_t best = 1;
  for (std::size_t k = 1; k < n / 2; ++k)
    if (std::norm(buf[k]) > std::norm(buf[best])) best = k;
  return double(best) * rate / double(n);
}

// Index of the first sample whose magnitude reaches `fraction` of the peak.
inline std::size_t attackIndex(std::span<const std::int16_t> s, double fraction = 0.9) {
  int peak = 0;
  for (auto v : s) peak = std::max(peak, std::abs(int(v)));
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::abs(int(s[i])) >= peak * fraction) return i;
  return s.size();
}

}  // namespace engine::testing
