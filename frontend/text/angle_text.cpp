/*
 * Turns a written latitude or longitude into signed degrees, and signed degrees into text of whole
 * minutes. parse_angle settles the sign first, from a hemisphere letter or a leading + or -, and
 * hands the bare magnitude to parse_parts, which reads it as one decimal number or as up to three
 * parts. A failure travels back as an empty optional, with the reason in problem. The functions
 * share only constants, so no call depends on an earlier one.
 */
#include "text/angle_text.h"

#include <array>
#include <cctype>
#include <cmath>

#include "text/numbers.h"

namespace boussa_cli {

namespace {

// What may follow each part: its own mark, in ASCII or typographic form.
constexpr std::array<std::string_view, 2> kDegreeMarks = {"°", "º"};
constexpr std::array<std::string_view, 2> kMinuteMarks = {"'", "′"};
// Two apostrophes also count as a seconds mark; a single one belongs to the minutes alone, so
// "45°18'30'" is refused.
constexpr std::array<std::string_view, 3> kSecondMarks = {"\"", "″", "''"};
constexpr const char *kForms = "is not a number or an angle (e.g. -75.7, 75°42'W)";

// The cast matters: isalpha is undefined for a negative char, which a byte of "°" or "′" is where
// char is signed.
bool is_ascii_letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Removes one of the marks from the front of text; true if one was there. The
// longer marks are tried first ("''" before "'").
template <std::size_t N>
bool take_mark(std::string_view &text, const std::array<std::string_view, N> &marks) {
  // Stays empty when no mark fits, so remove_prefix then takes nothing and text is unchanged.
  std::string_view best;
  for (const std::string_view mark : marks) {
    if (text.starts_with(mark) && mark.size() > best.size()) best = mark;
  }
  text.remove_prefix(best.size());
  return !best.empty();
}

// Works on a copy, so the caller's text keeps its front. A failed take_mark leaves probe as it
// was, which lets the three attempts share it.
bool starts_with_any_mark(std::string_view text) {
  std::string_view probe = text;
  return take_mark(probe, kDegreeMarks) || take_mark(probe, kMinuteMarks) ||
         take_mark(probe, kSecondMarks) || text.starts_with(':');
}

// Reads degrees[, minutes[, seconds]] without sign or letter.
std::optional<double> parse_parts(std::string_view text, std::string &problem) {
  // The whole text is tried as one number first. Only this path admits an exponent, as in "1e1";
  // the loop below knows just digits and points.
  if (const std::optional<double> plain = parse_decimal(text)) return plain;
  double parts[3] = {0, 0, 0};
  std::size_t count = 0;
  bool decimal_seen = false;
  while (!text.empty()) {
    if (count == 3) {
      problem = "has more than three parts (degrees, minutes, seconds)";
      return std::nullopt;
    }
    const std::size_t length = text.find_first_not_of("0123456789.");
    const std::string_view digits = text.substr(0, length);
    if (digits.empty() || digits == "." || digits.find('.') != digits.rfind('.')) {
      problem = kForms;
      return std::nullopt;
    }
    // The flag still describes the part before this one: "45.5 30" sets it at 45.5 and is refused
    // on reaching 30.
    if (decimal_seen) {
      problem = "has a decimal point in its degrees or minutes; only the last part may have one";
      return std::nullopt;
    }
    decimal_seen = digits.find('.') != std::string_view::npos;
    const std::optional<double> part = parse_decimal(digits);
    if (!part) {  // digits alone fail only beyond binary32
      problem = decimal_problem_text(DecimalProblem::kOutOfRange);
      return std::nullopt;
    }
    parts[count] = *part;
    text.remove_prefix(digits.size());
    // Must come before count goes up, since count selects the mark this part may carry.
    const bool own_mark = (count == 0 && take_mark(text, kDegreeMarks)) ||
                          (count == 1 && take_mark(text, kMinuteMarks)) ||
                          (count == 2 && take_mark(text, kSecondMarks));
    ++count;
    const std::string_view rest = trim_blanks(text);
    const bool blank = rest.size() < text.size();
    text = rest;
    if (text.empty()) break;
    // A colon separates only parts without a mark, so "45°:18" goes to the refusal below.
    if (!own_mark && text.front() == ':') {
      text = trim_blanks(text.substr(1));
      if (text.empty()) {
        problem = kForms;
        return std::nullopt;
      }
    } else if (starts_with_any_mark(text) || (!own_mark && !blank)) {
      problem = kForms;  // a mark out of place, or a part run into the next
      return std::nullopt;
    }
  }
  if (parts[1] >= 60) {
    problem = "has minutes of 60 or more";
    return std::nullopt;
  }
  if (parts[2] >= 60) {
    problem = "has seconds of 60 or more";
    return std::nullopt;
  }
  // Parts not given are still 0, so "12:30" is 12 + 30 / 60 = 12.5.
  return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
}

}  // namespace

std::optional<double> parse_angle(std::string_view text, AngleAxis axis, std::string &problem) {
  text = trim_blanks(text);
  if (text.empty()) {
    problem = "is empty";
    return std::nullopt;
  }
  // A hemisphere letter at either end.
  char letter = '\0';
  // The end is tried first and only one letter is removed, so "N45S" loses its S and then fails
  // because "N45" does not start with a digit.
  if (is_ascii_letter(text.back())) {
    letter = text.back();
    text = trim_blanks(text.substr(0, text.size() - 1));
  } else if (is_ascii_letter(text.front())) {
    letter = text.front();
    text = trim_blanks(text.substr(1));
  }
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const bool latitude = axis == AngleAxis::latitude;
  double sign = 1;
  if (letter != '\0') {
    const std::string_view own = latitude ? "NS" : "EW";
    const std::string_view other = latitude ? "EW" : "NS";
    if (other.find(letter) != std::string_view::npos) {
      problem =
          std::string("has '") + letter + "', a letter of " +
          (latitude ? "longitude; a latitude takes N or S" : "latitude; a longitude takes E or W");
      return std::nullopt;
    }
    // Catches a letter of neither axis, as in "45X", and a letter with nothing beside it.
    if (own.find(letter) == std::string_view::npos || text.empty()) {
      problem = kForms;
      return std::nullopt;
    }
    if (text.front() == '+' || text.front() == '-') {
      problem = "has both a sign and a hemisphere letter; give one of them";
      return std::nullopt;
    }
    if (letter == 'S' || letter == 'W') sign = -1;
  } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') sign = -1;
    text = trim_blanks(text.substr(1));
  }
  // parse_parts would accept a sign through parse_decimal: without this check "--5" would lose one
  // minus above, read as -5 and come out as +5.
  if (text.empty() ||
      (!std::isdigit(static_cast<unsigned char>(text.front())) && text.front() != '.')) {
    problem = kForms;
    return std::nullopt;
  }
  const std::optional<double> magnitude = parse_parts(text, problem);
  if (!magnitude) return std::nullopt;
  // 0°W is the meridian itself, not a negative zero.
  if (letter != '\0' && *magnitude == 0) return 0.0;
  return sign * *magnitude;
}

std::string format_degrees_minutes(double degrees, char positive, char negative) {
  // Rounding the total before the split lets minutes carry into degrees: 9.9999 is 599.994
  // minutes, rounds to 600 and gives 10° 00′, not 9° 60′.
  const long long total_minutes = std::llround(std::fabs(degrees) * 60.0);
  std::string text = std::to_string(total_minutes / 60) + "° ";
  const long long minutes = total_minutes % 60;
  if (minutes < 10) text += '0';
  text += std::to_string(minutes) + "′";
  // A nonzero total means degrees is not zero, so one comparison is enough to choose the letter.
  if (total_minutes != 0) {
    text += ' ';
    text += degrees > 0 ? positive : negative;
  }
  return text;
}

}  // namespace boussa_cli
