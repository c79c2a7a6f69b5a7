#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace erp::bench {

// splitmix64: small, fast and identical on every platform, so a data set
// written twice holds the same rows.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    qint64 between(qint64 low, qint64 high)
    {
        return low + static_cast<qint64>(next() % std::uint64_t(high - low + 1));
    }
    // A real in [0, 1).
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    // Spread evenly over the logarithm, so small values are as common as
    // large ones are rare.
    double logBetween(double low, double high) { return low * std::exp(unit() * std::log(high / low)); }
    template <typename T, std::size_t N> const T &pick(const T (&items)[N]) { return items[next() % N]; }

private:
    std::uint64_t m_state;
};

} // namespace erp::bench
