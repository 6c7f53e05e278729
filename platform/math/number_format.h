#pragma once
// The game's default text for numbers: shortest round-trip decimals, plain notation for ordinary
// magnitudes (1e-5 up to below 1e15) and "1E+15" / "1.5E-07" style outside that range.
#include <string>

namespace platform {

// Negative zero prints "0"; infinities print "Infinity" / "-Infinity"; NaN prints "NaN".
std::string formatNumber(float v);
std::string formatNumber(double v);
std::string formatInt(long long v);
// Exactly `decimals` digits after the point (0..150; outside that range clamped), rounded from the
// float's exact binary value with ties to even. A result that rounds to zero prints without a sign.
std::string formatFixed(float v, int decimals);

}  // namespace platform
