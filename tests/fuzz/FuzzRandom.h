// The fuzzer's seeded generator: every input is made from (seed, index) alone,
// so any input of a run can be made again without the ones before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

class FuzzRandom {
public:
    FuzzRandom(uint64_t seed, uint64_t index) : state_(Mix(seed) ^ Mix(index + 0x632BE59BD9B4E019ull)) {}

    uint64_t Next() { return Mix(state_ += 0x9E3779B97F4A7C15ull); }
    // Uniform in [0, n); 0 when n is 0.
    size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }
    // Uniform in [low, high].
    size_t Between(size_t low, size_t high) { return low + Below(high - low + 1); }
    bool OneIn(size_t n) { return Below(n) == 0; }
    // Small numbers far more often than large ones, up to `most`: each
    // power of two below it equally likely, then a number inside it.
    size_t Skewed(size_t most) {
        size_t bits = 0;
        while ((size_t(1) << bits) < most && bits < 62) ++bits;
        const size_t top = size_t(1) << Below(bits + 1);
        const size_t n = Below(top) + 1;
        return n < most ? n : most;
    }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    // SplitMix64's finaliser.
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t state_;
};

}  // namespace fuzz
