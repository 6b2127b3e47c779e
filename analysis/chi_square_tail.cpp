// The upper tail of the chi-square distribution, Q(a, y) with a = df/2 and
// y = chi-square/2: Legendre's continued fraction for Q where y >= a + 1, the
// power series of the lower tail P below that, and Q = 1 - P there.
#include "analysis/chi_square_tail.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace peltovar {

namespace {

constexpr double EPSILON = std::numeric_limits<double>::epsilon();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double SQRT_PI = 1.772453850905516027298167483341145;
constexpr double TWO_PI = 6.283185307179586476925286766559006;

// Up to this shape the weight y^a e^-y / Gamma(a) is the product of its
// factors, each computed from the exact y: pow(y, a), Gamma(a) as a product of
// half-integers, and e^-y as the square of e^(-y/2).
constexpr double FACTORED_SHAPE_LIMIT = 85.0;
// Up to this y, e^(-y/2) is a normal double (e^-700 is about 1e-304). Beyond
// it, with a shape up to 85, the weight is below e^-1000: far under the floor.
constexpr double FACTORED_SCALE_LIMIT = 1400.0;

// Gamma(df/2) for df from 1 to 170: (a-1)! for a whole a, else
// sqrt(pi) (1/2)(3/2)...(a-1). Every factor is exact; the product is exact up
// to 22! and rounds at most once per factor beyond.
double gammaOfHalfInteger(std::int32_t degreesOfFreedom) {
    double gamma = degreesOfFreedom % 2 == 0 ? 1.0 : SQRT_PI;
    for (double factor = degreesOfFreedom / 2.0 - 1.0; factor > 0.25; factor -= 1.0) {
        gamma *= factor;
    }
    return gamma;
}

// u - ln(1 + u) for u > -1, to full relative precision near 0 too: with
// t = u / (2 + u), ln(1 + u) = 2 atanh(t) = 2 (t + t^3/3 + t^5/5 + ...) and
// u - 2t = u t, so u - ln(1 + u) = u t - 2 t^3 (1/3 + t^2/5 + t^4/7 + ...).
double logOnePlusDeficit(double u) {
    if (u < -0.5 || u > 0.5) return u - std::log1p(u);
    const double t = u / (2.0 + u);  // |t| <= 1/3
    const double t2 = t * t;
    double sum = 0.0;
    double power = 1.0;
    for (int k = 1; k <= 40; ++k) {  // (1/9)^k / (2k+1) is below 1e-17 before k = 18
        const double term = power / (2 * k + 1);
        sum += term;
        if (term <= sum * EPSILON) break;
        power *= t2;
    }
    return u * t - 2.0 * t * t2 * sum;
}

// The weight y^a e^-y / Gamma(a) that both the series and the continued
// fraction are multiplied by; y is finite and positive.
double tailWeight(std::int32_t degreesOfFreedom, double a, double y) {
    if (a <= FACTORED_SHAPE_LIMIT) {
        if (y > FACTORED_SCALE_LIMIT) return 0.0;
        const double halfExponential = std::exp(-0.5 * y);
        return halfExponential * (std::pow(y, a) / gammaOfHalfInteger(degreesOfFreedom)) *
               halfExponential;
    }
    // Large shapes: Stirling's series, Gamma(a) = sqrt(2 pi / a) (a/e)^a e^mu(a),
    // gives the weight sqrt(a / 2 pi) e^-(a (u - ln(1+u)) + mu(a)) with
    // u = (y - a) / a, free of the cancellation of a ln y - y - ln Gamma(a).
    const double inverseSquare = 1.0 / (a * a);
    const double stirlingCorrection =
        (1.0 / 12.0 -
         inverseSquare * (1.0 / 360.0 - inverseSquare * (1.0 / 1260.0 - inverseSquare / 1680.0))) /
        a;
    const double u = (y - a) / a;
    return std::sqrt(a / TWO_PI) * std::exp(-(a * logOnePlusDeficit(u) + stirlingCorrection));
}

// Sum over n >= 0 of y^n / (a (a+1) ... (a+n)), for y < a + 1: P(a, y) is the
// weight times this sum.
double lowerTailSeries(double a, double y) {
    double denominator = a;
    double term = 1.0 / a;
    double sum = term;
    // From the second term on each ratio y / (a + n) is below 1 and falling;
    // the terms fall below 1e-17 of the sum well within 12 sqrt(a) + 200 steps.
    const double limit = 12.0 * std::sqrt(a) + 200.0;
    for (double n = 1.0; n <= limit; n += 1.0) {
        denominator += 1.0;
        term *= y / denominator;
        sum += term;
        // Subtle: the ratios still to come are below r = y / (denominator + 1),
        // so all the terms after this one add less than term r / (1 - r).
        if (term * y <= sum * (EPSILON / 2.0) * (denominator + 1.0 - y)) break;
    }
    return sum;
}

// Legendre's continued fraction 1/(y+1-a- 1(1-a)/(y+3-a- 2(2-a)/(y+5-a- ...))),
// for y >= a + 1, evaluated by the modified Lentz method: Q(a, y) is the weight
// times this value, which lies between 0 and 1 there.
double upperTailContinuedFraction(double a, double y) {
    constexpr double TINY = std::numeric_limits<double>::min() / EPSILON;
    double b = y + 1.0 - a;
    double c = 1.0 / TINY;
    double d = 1.0 / b;
    double fraction = d;
    // It settles within about 60 + 10 a^(1/3) steps (61 at a = 1/2, y = 3/2;
    // 9015 at a = 10^9, y = a + 1); for a whole a it ends exactly at step a,
    // where the partial numerator is 0.
    const double limit = 1000.0 + 10.0 * std::sqrt(a);
    for (double i = 1.0; i <= limit; i += 1.0) {
        const double numerator = -i * (i - a);
        b += 2.0;
        d = numerator * d + b;
        if (std::fabs(d) < TINY) d = TINY;
        c = b + numerator / c;
        if (std::fabs(c) < TINY) c = TINY;
        d = 1.0 / d;
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1.0) <= EPSILON) break;
    }
    return fraction;
}

}  // namespace

double chiSquareUpperTail(double chiSquare, std::int32_t degreesOfFreedom) {
    if (std::isnan(chiSquare) || degreesOfFreedom < 1) return NOT_A_NUMBER;
    if (chiSquare <= 0.0) return 1.0;
    if (std::isinf(chiSquare)) return 0.0;
    const double a = degreesOfFreedom / 2.0;
    const double y = chiSquare / 2.0;
    const double weight = tailWeight(degreesOfFreedom, a, y);
    if (y < a + 1.0) {
        // Q is above .08 here (its least, at a = 1/2 and y = 3/2), so 1 - P
        // loses at most four bits.
        return 1.0 - weight * lowerTailSeries(a, y);
    }
    // The fraction is at most 1, so a weight below the floor is a tail below it.
    if (weight < CHI_SQUARE_TAIL_FLOOR) return 0.0;
    const double tail = weight * upperTailContinuedFraction(a, y);
    return tail < CHI_SQUARE_TAIL_FLOOR ? 0.0 : tail;
}

}  // namespace peltovar
