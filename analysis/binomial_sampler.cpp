// Uniform and binomial draws on std::mt19937_64.
#include "analysis/binomial_sampler.h"

#include <cmath>

namespace peltovar {

namespace {

// 2^-53: one step of the 53-bit uniform numbers.
constexpr double UNIFORM_STEP = 1.0 / 9007199254740992.0;

// log(k!) less its Stirling approximation, for k = 0 to 9.
constexpr double STIRLING_REMAINDERS[] = {
    0.08106146679532726,  0.04134069595540929,  0.02767792568499834, 0.02079067210376509,
    0.01664469118982119,  0.01387612882307075,  0.01189670994589177, 0.01041126526197209,
    0.009255462182712733, 0.008330563433362871,
};

// Inversion is never taken past this many successes: with a mean below
// BINOMIAL_INVERSION_MEAN the probability beyond it is far below the
// resolution of a uniform number. A uniform number that the rounded
// probabilities do not use up starts the draw again.
constexpr std::int64_t INVERSION_LIMIT = 110;

// Inversion, for p at most one half and a mean below BINOMIAL_INVERSION_MEAN:
// the probabilities of 0, 1, 2, ... successes taken from one uniform number
// until it is used up, each from the one before.
std::int64_t drawByInversion(std::mt19937_64& engine, std::int64_t trials,
                             const BinomialShare& share) {
    const double n = static_cast<double>(trials);
    const double p = share.p;
    const double odds = share.odds;
    const double ratioBase = (n + 1.0) * odds;
    const double probabilityOfNone = std::exp(n * std::log1p(-p));
    const std::int64_t limit = trials < INVERSION_LIMIT ? trials : INVERSION_LIMIT;
    for (;;) {
        double u = drawUniform(engine);
        double probability = probabilityOfNone;
        std::int64_t successes = 0;
        while (u > probability) {
            u -= probability;
            if (++successes > limit) break;
            probability *= ratioBase / static_cast<double>(successes) - odds;
        }
        if (successes <= limit) return successes;
    }
}

// Hörmann's BTRD (The generation of binomial random variates, J. Statist.
// Comput. Simul. 46, 1993), for p at most one half and a mean of at least
// BINOMIAL_INVERSION_MEAN: a transformed rejection from a hat of the shape of
// the distribution, most draws taken from its centre at once, the rest
// accepted against the ratio of their probability to the mode's (by the
// product of the ratios of neighbours near the mode, by a squeeze of its
// logarithm and then Stirling's series further away).
std::int64_t drawByRejection(std::mt19937_64& engine, std::int64_t trials,
                             const BinomialShare& share) {
    const double n = static_cast<double>(trials);
    const double p = share.p;
    const double q = share.q;
    const double mode = std::floor((n + 1.0) * p);
    const std::int64_t m = static_cast<std::int64_t>(mode);
    const double r = share.odds;
    const double nr = (n + 1.0) * r;
    const double npq = n * p * q;
    const double spread = std::sqrt(npq);
    const double b = 1.15 + 2.53 * spread;
    const double a = -0.0873 + 0.0248 * b + 0.01 * p;
    const double c = n * p + 0.5;
    const double inverseB = 1.0 / b;
    const double alpha = (2.83 + 5.1 * inverseB) * spread;
    const double vr = 0.92 - 4.2 * inverseB;
    const double urvr = 0.86 * vr;
    const double nm = n - mode + 1.0;
    // The part of log(f(k) / f(m)) that does not depend on k, worked out only
    // for the few draws far from the mode that need it.
    double h = std::nan("");
    for (;;) {
        double v = drawUniform(engine);
        double u;
        if (v <= urvr) {
            u = v / vr - 0.43;
            const double k = std::floor((2.0 * a / (0.5 - std::fabs(u)) + b) * u + c);
            return static_cast<std::int64_t>(k);
        }
        if (v >= vr) {
            u = drawUniform(engine) - 0.5;
        } else {
            u = v / vr - 0.93;
            u = (u < 0.0 ? -0.5 : 0.5) - u;
            v = drawUniform(engine) * vr;
        }
        const double us = 0.5 - std::fabs(u);
        const double kd = std::floor((2.0 * a / us + b) * u + c);
        if (kd < 0.0 || kd > n) continue;
        const std::int64_t k = static_cast<std::int64_t>(kd);
        v = v * alpha / (a / (us * us) + b);
        const std::int64_t km = k > m ? k - m : m - k;
        if (km <= 15) {
            // f(k) / f(m) as the product of the ratios between neighbours.
            double f = 1.0;
            for (std::int64_t i = m + 1; i <= k; ++i) f *= nr / static_cast<double>(i) - r;
            for (std::int64_t i = k + 1; i <= m; ++i) v *= nr / static_cast<double>(i) - r;
            if (v <= f) return k;
            continue;
        }
        // Far from the mode: log(f(k) / f(m)) is -km^2 / (2 npq) within rho,
        // which decides most draws without Stirling's series.
        const double logV = std::log(v);
        const double kmd = static_cast<double>(km);
        const double inverseNpq = 1.0 / npq;
        const double rho =
            kmd * inverseNpq * (((kmd * (1.0 / 3.0) + 0.625) * kmd + 1.0 / 6.0) * inverseNpq + 0.5);
        const double t = -0.5 * kmd * kmd * inverseNpq;
        if (logV < t - rho) return k;
        if (logV > t + rho) continue;
        if (std::isnan(h)) {
            h = (mode + 0.5) * std::log((mode + 1.0) / (r * nm)) + stirlingRemainder(m) +
                stirlingRemainder(trials - m);
        }
        const double nk = n - kd + 1.0;
        const double logRatio = h + (n + 1.0) * std::log(nm / nk) +
                                (kd + 0.5) * std::log(nk * r / (kd + 1.0)) -
                                stirlingRemainder(k) - stirlingRemainder(trials - k);
        if (logV <= logRatio) return k;
    }
}

}  // namespace

double drawUniform(std::mt19937_64& engine) {
    return (static_cast<double>(engine() >> 11) + 0.5) * UNIFORM_STEP;
}

double stirlingRemainder(std::int64_t k) {
    if (k < 10) return STIRLING_REMAINDERS[k];
    const double k1 = static_cast<double>(k) + 1.0;
    const double k1Squared = k1 * k1;
    return (1.0 / 12.0 - (1.0 / 360.0 - 1.0 / 1260.0 / k1Squared) / k1Squared) / k1;
}

BinomialShare binomialShare(double p) {
    BinomialShare share;
    if (!(p > 0.0)) p = 0.0;
    if (p > 1.0) p = 1.0;
    share.failures = p > 0.5;
    share.p = share.failures ? 1.0 - p : p;
    share.q = 1.0 - share.p;
    share.odds = share.p / share.q;
    return share;
}

std::int64_t drawBinomial(std::mt19937_64& engine, std::int64_t trials,
                          const BinomialShare& share) {
    std::int64_t successes = 0;
    if (trials <= 0 || share.p == 0.0) {
        successes = 0;
    } else if (static_cast<double>(trials) * share.p < BINOMIAL_INVERSION_MEAN) {
        successes = drawByInversion(engine, trials, share);
    } else {
        successes = drawByRejection(engine, trials, share);
    }
    return share.failures ? trials - successes : successes;
}

}  // namespace peltovar
