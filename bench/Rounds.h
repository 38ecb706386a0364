#pragma once

// How the benchmarks turn timings into ratios. The two sides of a ratio are
// timed in interleaved rounds (A, B, A, B, ...), each round gives one
// ratio, and the median of the rounds is printed: a change of machine load
// falls on both sides of a round alike, and one disturbed round does not
// move the median.

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

constexpr int kRounds = 5;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The per-round values of one ratio. A round whose denominator is not
// positive (a failed or unmeasured side) counts as 0.
class RoundRatios {
public:
    void add(double numerator, double denominator)
    {
        mValues.push_back(denominator > 0 && numerator > 0 ? numerator / denominator : 0.0);
    }
    double median() const { return bench::median(mValues); }
    const std::vector<double> &values() const { return mValues; }

    // "<name> rounds: r1 r2 ...", the ratio of every round.
    void printRounds(const char *name) const
    {
        std::printf("%s rounds:", name);
        for (double value : mValues)
            std::printf(" %.3f", value);
        std::printf("\n");
    }
    // "ratio <name> <median>".
    void printRatio(const char *name) const { std::printf("ratio %s %.3f\n", name, median()); }

private:
    std::vector<double> mValues;
};

} // namespace bench
