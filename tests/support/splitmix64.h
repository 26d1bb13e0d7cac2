// The byte stream the 7PLUS corpus makes its originals from (SplitMix64, 8 bytes a step,
// little endian, cut at the size).
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

inline std::string splitmix64_bytes(std::uint64_t seed, std::size_t size) {
  std::string out;
  out.reserve(size + 8);
  std::uint64_t state = seed;
  while (out.size() < size) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(z >> (8 * i)));
  }
  out.resize(size);
  return out;
}

}  // namespace testsupport
