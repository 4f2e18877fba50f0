#include "formats/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace cadence {

namespace {

// The significant digits of a number as the console shows it and the files keep it.
constexpr int kSignificantDigits = 7;

// A positive value as its exact decimal digits: value = 0.d1d2d3... x 10^exp10,
// without trailing zeros. A float's exact expansion never needs more than about 112
// significant digits, so 120 decimals after the first digit capture it whole.
struct Decimal {
  std::string digits;
  int exp10 = 0;
};

Decimal exactDecimal(float value) {
  char text[160];
  std::snprintf(text, sizeof text, "%.120e", static_cast<double>(value));
  Decimal d;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits += *p;
  }
  d.exp10 = std::atoi(p + 1) + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first `keep` digits, rounding half-up on the first dropped one. A value that
// rounds away entirely comes back with empty digits (zero).
void roundHalfUp(Decimal& d, long keep) {
  if (keep >= static_cast<long>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp10;
    } else {
      ++d.digits[i - 1];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// How many digits the fixed form of a value takes, zeros before and after its own digits
// included: 1234.5 takes 5, .005 takes 3, 1E+07 takes 8, 1E-09 takes 9.
int fixedDigitCount(const Decimal& d) {
  const int e = d.exp10;
  const int k = static_cast<int>(d.digits.size());
  if (e >= k) return e;
  if (e > 0) return k;
  return k - e;
}

// The digits of a value (no sign) in fixed form, without the 0 before the point.
std::string fixedText(const Decimal& d) {
  const int e = d.exp10;
  const int k = static_cast<int>(d.digits.size());
  if (e >= k) return d.digits + std::string(static_cast<std::size_t>(e - k), '0');
  if (e > 0) {
    return d.digits.substr(0, static_cast<std::size_t>(e)) + "." +
           d.digits.substr(static_cast<std::size_t>(e));
  }
  return "." + std::string(static_cast<std::size_t>(-e), '0') + d.digits;
}

// The digits of a value (no sign) in the E form: one digit, the others after the point,
// "E", the exponent's sign and at least two digits ("1.234568E+07", "1E-09").
std::string exponentText(const Decimal& d) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  const int power = d.exp10 - 1;
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", power < 0 ? '-' : '+', power < 0 ? -power : power);
  return out + exp;
}

// The shortest digits that read back as the same float (to_chars: the nearest of the
// shortest), at most nine.
Decimal shortestDecimal(float magnitude) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::scientific);
  Decimal d;
  const char* p = text;
  for (; p < result.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  *result.ptr = '\0';
  d.exp10 = std::atoi(p + 1) + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The digits of a positive finite value in at most seven significant digits: its shortest
// digits when they are seven or fewer (they read back as it), else its exact value rounded
// half-up to seven, as the console shows it.
Decimal sevenDigits(float magnitude) {
  Decimal d = shortestDecimal(magnitude);
  if (d.digits.size() <= static_cast<std::size_t>(kSignificantDigits)) return d;
  d = exactDecimal(magnitude);
  roundHalfUp(d, kSignificantDigits);
  return d;
}

// The power of ten of the leading digit of a decimal text ("-d.ddde+x" as readNumber
// normalises it), saturated far beyond any float. Only its sign is needed: it tells an
// underflow from an overflow whatever mix of digits and exponent caused it.
long decimalPower(const std::string& normal) {
  long power = 0;
  bool seenDigit = false;  // a non-zero digit
  bool afterPoint = false;
  std::size_t i = 0;
  for (; i < normal.size() && normal[i] != 'e'; ++i) {
    const char c = normal[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      if (!seenDigit && c != '0') {
        seenDigit = true;
        if (afterPoint) --power;
      } else if (seenDigit && !afterPoint) {
        ++power;
      } else if (!seenDigit && afterPoint) {
        --power;
      }
    }
  }
  long exponent = 0;
  bool negative = false;
  for (++i; i < normal.size(); ++i) {
    if (normal[i] == '-') negative = true;
    if (normal[i] >= '0' && normal[i] <= '9' && exponent < 1000000)
      exponent = exponent * 10 + (normal[i] - '0');
  }
  return power + (negative ? -exponent : exponent);
}

}  // namespace

std::string plainNumber(float value) {
  if (value == 0 || std::isnan(value)) return " 0 ";
  const std::string sign = value < 0 ? "-" : " ";
  if (std::isinf(value)) return sign + "1.701412E+38 ";
  Decimal d = exactDecimal(std::fabs(value));
  roundHalfUp(d, kSignificantDigits);
  // The fixed form reaches from .01 to 9999999, the E form takes the rest.
  const bool fixed = d.exp10 >= -1 && d.exp10 <= 7;
  return sign + (fixed ? fixedText(d) : exponentText(d)) + " ";
}

std::string fixedNumber(float value, int width, int decimals) {
  const bool negative = value < 0;
  std::string integer = "0";
  std::string fraction(static_cast<std::size_t>(decimals), '0');
  if (value != 0 && std::isfinite(value)) {
    Decimal d = exactDecimal(std::fabs(value));
    roundHalfUp(d, static_cast<long>(d.exp10) + decimals);
    if (!d.digits.empty()) {
      // Lay the digits out over integer and fraction places.
      const int e = d.exp10;
      std::string all;
      if (e > 0) {
        all = d.digits;
        if (static_cast<int>(all.size()) < e + decimals)
          all.append(static_cast<std::size_t>(e + decimals) - all.size(), '0');
        integer = all.substr(0, static_cast<std::size_t>(e));
        fraction = all.substr(static_cast<std::size_t>(e), static_cast<std::size_t>(decimals));
      } else {
        all = std::string(static_cast<std::size_t>(-e), '0') + d.digits;
        all.resize(static_cast<std::size_t>(decimals), '0');
        fraction = all;
      }
    }
  }
  std::string text = (negative ? "-" : "") + integer;
  if (decimals > 0) text += "." + fraction;
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string compactNumber(float value) {
  if (value == 0 || std::isnan(value)) return "0";
  const std::string sign = value < 0 ? "-" : "";
  if (std::isinf(value)) return sign + "1.701412E+38";
  const Decimal d = sevenDigits(std::fabs(value));
  const bool fixed = fixedDigitCount(d) <= kSignificantDigits;
  return sign + (fixed ? fixedText(d) : exponentText(d));
}

std::size_t readNumber(const std::string& text, std::size_t pos, float& value) {
  std::string normal;
  std::size_t i = pos;
  auto digitAt = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal += '-';
    ++i;
  }
  bool mantissaDigits = false;
  while (digitAt(i)) {
    normal += text[i++];
    mantissaDigits = true;
  }
  if (i < text.size() && text[i] == '.') {
    normal += text[i++];
    while (digitAt(i)) {
      normal += text[i++];
      mantissaDigits = true;
    }
  }
  if (!mantissaDigits) {
    value = 0;
    return 0;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    if (digitAt(j)) {
      while (digitAt(j)) exp += text[j++];
      normal += exp;
      i = j;
    }
  }
  float parsed = 0;
  const char* first = normal.data();
  const char* last = normal.data() + normal.size();
  auto [end, ec] = std::from_chars(first, last, parsed);
  if (ec == std::errc::result_out_of_range) {
    // Too small underflows to 0; too large saturates.
    parsed = decimalPower(normal) < 0 ? 0.0f : std::numeric_limits<float>::infinity();
    if (normal[0] == '-') parsed = -parsed;
  } else if (ec != std::errc() || end != last) {
    value = 0;
    return 0;
  }
  value = parsed;
  return i - pos;
}

}  // namespace cadence
