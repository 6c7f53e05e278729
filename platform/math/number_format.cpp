#include "platform/math/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

// Text for the values that have no digits, or nullptr for finite values.
const char* nonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return nullptr;
}

// Text is built by appending onto one string: GCC 12 at -O3 misreads the inlined insert of
// "literal" + temporary as an overlapping copy (-Wrestrict).

// Lays out the shortest round-trip digits that to_chars gives in scientific form ("d.ddde±x").
std::string layOut(const char* first, const char* last) {
  std::string sci(first, last);
  bool negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exponent = std::atoi(sci.c_str() + e + 1);

  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
      out += digits;
      out.append(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
    } else {
      out.append(digits, 0, static_cast<size_t>(exponent) + 1);
      out += '.';
      out.append(digits, static_cast<size_t>(exponent) + 1);
    }
    return out;
  }
  out.append(digits, 0, 1);
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "E-" : "E+";
  std::string exp = std::to_string(std::abs(exponent));
  if (exp.size() < 2) out += '0';
  out += exp;
  return out;
}

template <typename T>
std::string formatShortest(T v) {
  if (const char* text = nonFiniteText(v)) return text;
  if (v == 0) return "0";  // also negative zero
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return layOut(buf, res.ptr);
}

}  // namespace

std::string formatNumber(float v) { return formatShortest(v); }
std::string formatNumber(double v) { return formatShortest(v); }
std::string formatInt(long long v) { return std::to_string(v); }

std::string formatFixed(float v, int decimals) {
  if (const char* text = nonFiniteText(v)) return text;
  // Every float has at most 149 binary fraction digits, hence at most 149 decimal ones: with 150
  // digits the text below is the exact value and the only rounding is ours.
  constexpr int kExactDigits = 150;
  decimals = std::clamp(decimals, 0, kExactDigits);
  char buf[256];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(v)), std::chars_format::fixed, kExactDigits);
  std::string exact(buf, res.ptr);
  size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1);
  size_t keep = point + static_cast<size_t>(decimals);  // digits kept, integer part included

  // Ties to even: round up when the dropped part is above half, or exactly half after an odd digit.
  bool up = false;
  if (keep < digits.size()) {
    char first = digits[keep];
    bool restZero = digits.find_first_not_of('0', keep + 1) == std::string::npos;
    bool lastOdd = keep > 0 && (digits[keep - 1] - '0') % 2 == 1;
    up = first > '5' || (first == '5' && (!restZero || lastOdd));
  }
  digits.resize(keep);
  if (up) {
    size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    } else {
      ++digits[i - 1];
    }
  }
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out = std::signbit(v) && !zero ? "-" : "";
  out.append(digits, 0, point);
  if (decimals > 0) {
    out += '.';
    out.append(digits, point);
  }
  return out;
}

}  // namespace platform
