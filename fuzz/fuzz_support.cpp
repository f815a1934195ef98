/*
 * Gives fuzz targets two ways to stop, files on disk to load from, and plain readers of decimals,
 * dates, CSV and JSON to hold other parsers against. A setup step that fails ends the process with
 * status 2, while a broken promise aborts, so the two can be told apart. Directories made here are
 * listed in one shared vector and removed at normal exit. The text readers keep no state between
 * calls and report refused text by an empty result or false. One UTF-8 check serves both the JSON
 * reader and the byte replacement.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "boussa.h"

namespace boussa_fuzz {

namespace {

// Being empty also means that removeDirectories is not yet registered to run at exit.
std::vector<std::string> directoriesToRemove;

// A target that cannot set itself up says why and stops: that is no finding.
[[noreturn]] void cannot(const std::string &what) {
  // The reason printed comes from errno, so call this straight after the step that failed, before
  // another library call can change it.
  std::fprintf(stderr, "fuzz target setup: cannot %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// The error_code overload is used because an exception leaving an exit handler would end the
// process through std::terminate.
void removeDirectories() {
  for (const std::string &directory : directoriesToRemove) {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
}

}  // namespace

// Aborting is what makes libFuzzer report a crash and keep the input. Exit handlers do not run on
// this path, so temporary directories stay on disk.
void fail(const std::string &what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

std::string makeTemporaryDirectory() {
  const char *tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the pattern would start at the root directory.
  const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string pattern = parent + "/boussa-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the six X's in place, so from here on pattern holds the
  // real path.
  if (mkdtemp(pattern.data()) == nullptr) cannot("create a temporary directory in " + parent);
  // This test has to come before the push_back below: only the first directory registers the
  // handler, which then removes the whole list.
  if (directoriesToRemove.empty()) std::atexit(removeDirectories);
  directoriesToRemove.push_back(pattern);
  return pattern;
}

void writeFile(const std::string &directory, const char *name, const void *data, std::size_t size) {
  const std::string path = directory + "/" + name;
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) cannot("open " + path);
  // Closing is checked too, because buffered bytes may reach the disk only then and a full disk
  // would show up here. A size of 0 passes and leaves an empty file.
  if (std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) cannot("write " + path);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) cannot("read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int loadModel(const std::string &directory, float &epoch) {
  // The last argument makes setenv replace an earlier value, so a later call can point to another
  // directory.
  setenv("BOUSSA_DATA", directory.c_str(), 1);
  const int result = BoussaInit(&epoch);
  // A missing file is an accepted outcome and goes back to the caller to judge; any result besides
  // these two is a broken promise.
  require(result == LOAD_OK || result == LOAD_NO_FILE, "load result code");
  return result;
}

// Comparing bits is stricter than ==: it tells -0 from 0, and lets a NaN match itself. For
// example, 1.0f gives 0x3f800000.
std::uint32_t bitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Meant for messages, not for reading back: a backslash in the text is copied as it is, so it
// looks the same as the start of an escape.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Without the cast, a byte such as 0xff could be negative where char is signed, and would
    // print as ffffffff.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  return out;
}

// Only spaces and tabs count as blanks, so a carriage return or line feed stays. The result is a
// view into the caller's text.
std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Follows getline: a separator at the end opens no further piece. "a\n" gives one piece, "a\n\nb"
// gives three with an empty one in the middle, and empty text gives none.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    // With no separator left, find returns npos, which min turns into the end of the text; start
    // then passes the end and the loop stops.
    const std::size_t end = std::min(text.find(separator, start), text.size());
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Walks the text once with i, each part moving it on. No conversion is made, so the size of the
// number plays no role here.
bool isPlainDecimal(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "." and "+" do not.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over refuses the text: "0x10" stops at the x, "1.2.3" at the second point.
  return i == text.size();
}

std::optional<std::chrono::year_month_day> isoDate(std::string_view text) {
  constexpr std::size_t kDigitPlaces[] = {0, 1, 2, 3, 5, 6, 8, 9};
  // The length is tested first, which makes the fixed positions read here and below valid.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (const std::size_t i : kDigitPlaces) {
    if (!isDigit(text[i])) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t count) {
    return std::atoi(std::string(text.substr(at, count)).c_str());
  };
  const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                         std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                         std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  // ok() knows month lengths and leap years, so 2023-02-29 is refused here although its digits are
  // in place. Year 0000 is valid to chrono and needs its own test.
  if (!date.ok() || date.year() < std::chrono::year(1)) return std::nullopt;
  return date;
}

// Needs a valid date. 2024-07-01 lies 182 days after 1 January in a year of 366, giving 2024 +
// 182/366, about 2024.497; 1 January gives the whole year exactly.
double decimalYear(const std::chrono::year_month_day &date) {
  using namespace std::chrono;
  const sys_days first = date.year() / January / 1;
  const auto dayOfYear = (sys_days(date) - first).count();
  const auto daysInYear = (sys_days((date.year() + years(1)) / January / 1) - first).count();
  return static_cast<int>(date.year()) +
         static_cast<double>(dayOfYear) / static_cast<double>(daysInYear);
}

std::optional<std::vector<std::string>> csvValues(std::string_view record) {
  // Starting with one value means an empty record has one empty field, and a comma at the end adds
  // an empty last one.
  std::vector<std::string> values(1);
  for (std::size_t i = 0; i < record.size(); ++i) {
    // Taken afresh for each character, since emplace_back may move the strings and leave an older
    // reference dangling.
    std::string &value = values.back();
    if (record[i] == ',') {
      values.emplace_back();
    } else if (record[i] != '"') {
      value += record[i];
    } else {
      // A field in quotes: from its start to the quote that is not doubled,
      // then its end.
      if (!value.empty()) return std::nullopt;
      for (++i;; ++i) {
        if (i == record.size()) return std::nullopt;
        if (record[i] != '"') {
          value += record[i];
        } else if (i + 1 < record.size() && record[i + 1] == '"') {
          // A doubled quote stands for one: "a""b" in quotes reads as a"b. The extra step skips
          // the second of the pair.
          value += '"';
          ++i;
        } else {
          break;
        }
      }
      // Here i is on the closing quote, so the next character must be a comma or the end; the
      // outer loop then steps onto that comma.
      if (i + 1 < record.size() && record[i + 1] != ',') return std::nullopt;
    }
  }
  return values;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0: the byte
// ranges of each sequence, as the Unicode standard tabulates them.
std::size_t wellFormedLength(std::string_view text, std::size_t at) {
  // Both ranges include their ends. Later bytes need no column, as they share one range.
  struct Form {
    unsigned char first[2];
    unsigned char second[2];
    std::size_t length;
  };
  static constexpr Form kForms[] = {
      {{0x00, 0x7f}, {0x80, 0xbf}, 1}, {{0xc2, 0xdf}, {0x80, 0xbf}, 2},
      {{0xe0, 0xe0}, {0xa0, 0xbf}, 3}, {{0xe1, 0xec}, {0x80, 0xbf}, 3},
      {{0xed, 0xed}, {0x80, 0x9f}, 3}, {{0xee, 0xef}, {0x80, 0xbf}, 3},
      {{0xf0, 0xf0}, {0x90, 0xbf}, 4}, {{0xf1, 0xf3}, {0x80, 0xbf}, 4},
      {{0xf4, 0xf4}, {0x80, 0x8f}, 4},
  };
  // Reads without a bounds check, so callers must pass a position inside the text.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Form &form : kForms) {
    // The first-byte ranges do not overlap, so once a row matches, a later mismatch returns 0 at
    // once instead of trying other rows.
    if (byte(at) < form.first[0] || byte(at) > form.first[1]) continue;
    if (form.length == 1) return 1;
    if (at + form.length > text.size()) return 0;
    if (byte(at + 1) < form.second[0] || byte(at + 1) > form.second[1]) return 0;
    for (std::size_t k = 2; k < form.length; ++k) {
      if (byte(at + k) < 0x80 || byte(at + k) > 0xbf) return 0;
    }
    return form.length;
  }
  return 0;
}

// Cuts the code into groups of six bits from the low end. 0x20ac splits into 2, 0x02 and 0x2c,
// written as e2 82 ac. The caller keeps surrogates out.
void appendUtf8(std::string &out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// A strict reader of one JSON text, by recursive descent.
class JsonReader {
 public:
  // Keeps a reference to problem, which must outlive the reader and be empty at the start, as
  // broken does not overwrite a message.
  JsonReader(std::string_view text, std::string &problem) : text_(text), problem_(problem) {}

  std::optional<JsonValue> document() {
    JsonValue value;
    if (!readValue(value, 0)) return std::nullopt;
    skipBlanks();
    if (at_ != text_.size()) {
      broken("text after the value");
      return std::nullopt;
    }
    return value;
  }

 private:
  // Bounds the recursion so that a long run of opening brackets cannot exhaust the stack. The
  // outermost value has depth 0; one at depth 64 is still read.
  static constexpr int kDeepest = 64;

  // Says where the text broke the grammar; returns false.
  bool broken(const char *what) {
    // The first message wins, as it is nearest the cause: when readHex fails inside a surrogate
    // pair, the caller's broader message is dropped.
    if (problem_.empty()) problem_ = std::string(what) + " at byte " + std::to_string(at_);
    return false;
  }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Moves on only when the character matches, so a failed take can be followed by a try for
  // another.
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool readValue(JsonValue &value, int depth) {
    if (depth > kDeepest) return broken("nesting too deep");
    skipBlanks();
    if (at_ == text_.size()) return broken("no value");
    const char c = text_[at_];
    if (c == '{') return readObject(value, depth);
    if (c == '[') return readArray(value, depth);
    if (c == '"') {
      value.kind = JsonValue::kString;
      return readString(value.text);
    }
    for (const auto &[word, kind] : {std::pair{std::string_view("null"), JsonValue::kNull},
                                     {"true", JsonValue::kBool},
                                     {"false", JsonValue::kBool}}) {
      // substr stops at the end of the text, so a cut-off "nul" just does not match. Letters after
      // a word, as in "nullx", are refused by whoever expects a comma, bracket or end next.
      if (text_.substr(at_, word.size()) == word) {
        value.kind = kind;
        // true and false share a kind, so the text is what tells them apart.
        value.text = word;
        at_ += word.size();
        return true;
      }
    }
    // All else is tried as a number; a stray character then fails there as "no value".
    value.kind = JsonValue::kNumber;
    return readNumber(value.text);
  }

  bool readObject(JsonValue &value, int depth) {
    value.kind = JsonValue::kObject;
    ++at_;
    skipBlanks();
    if (take('}')) return true;
    do {
      skipBlanks();
      // readString skips the opening quote without looking, so it is checked here. This also
      // refuses a comma before the closing brace.
      if (at_ == text_.size() || text_[at_] != '"') return broken("a member without its name");
      if (!readString(value.names.emplace_back())) return false;
      skipBlanks();
      if (!take(':')) return broken("a name without its colon");
      // Names and elements grow in step, so the same index pairs them. Repeated names are all
      // kept, in order.
      if (!readValue(value.elements.emplace_back(), depth + 1)) return false;
      skipBlanks();
    } while (take(','));
    if (!take('}')) return broken("an object not closed");
    return true;
  }

  bool readArray(JsonValue &value, int depth) {
    value.kind = JsonValue::kArray;
    ++at_;
    skipBlanks();
    if (take(']')) return true;
    do {
      // After a comma a value must follow: "[1,]" fails because the bracket reaches readNumber.
      if (!readValue(value.elements.emplace_back(), depth + 1)) return false;
      skipBlanks();
    } while (take(','));
    if (!take(']')) return broken("an array not closed");
    return true;
  }

  bool readHex(std::uint32_t &code) {
    if (at_ + 4 > text_.size()) return broken("a \\u escape cut short");
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[at_++];
      const int digit = h >= '0' && h <= '9'   ? h - '0'
                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                               : -1;
      if (digit < 0) return broken("a \\u escape with a non-hex digit");
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // Appends to out, so callers hand in a fresh string. On failure out may hold the part read so
  // far.
  bool readString(std::string &out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ == text_.size()) return broken("a string not closed");
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return broken("a control character in a string");
      if (byte != '\\') {
        const std::size_t length = wellFormedLength(text_, at_);
        if (length == 0) return broken("a byte that is not UTF-8");
        out.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      if (at_ == text_.size()) return broken("an escape cut short");
      const char e = text_[at_++];
      static constexpr std::string_view kSimple = "\"\\/bfnrt";
      static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
      // The two tables run in parallel: n is at index 5 in the first and the line feed at index 5
      // in the second. Change both together.
      if (const std::size_t k = kSimple.find(e); k != std::string_view::npos) {
        out += kMeant[k];
        continue;
      }
      if (e != 'u') return broken("an unknown escape");
      std::uint32_t code = 0;
      if (!readHex(code)) return false;
      // Low surrogates are refused first, because a proper one is consumed below together with its
      // high half.
      if (code >= 0xdc00 && code <= 0xdfff) return broken("a lone low surrogate");
      if (code >= 0xd800 && code <= 0xdbff) {
        std::uint32_t low = 0;
        if (!take('\\') || !take('u') || !readHex(low) || low < 0xdc00 || low > 0xdfff) {
          return broken("a high surrogate without its pair");
        }
        // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
      }
      appendUtf8(out, code);
    }
  }

  // Keeps the number as written, without converting it, so no digit is lost. For "01" it takes the
  // zero alone and leaves the 1 for the caller to refuse.
  bool readNumber(std::string &out) {
    const std::size_t start = at_;
    const auto digits = [&] {
      const std::size_t first = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - first;
    };
    take('-');
    // One zero, or digits that do not start with one.
    if (!take('0') && digits() == 0) return broken("no value");
    if (take('.') && digits() == 0) return broken("a fraction without digits");
    if (take('e') || take('E')) {
      // Takes at most one sign: the minus is tried only when no plus was there.
      if (!take('+')) take('-');
      if (digits() == 0) return broken("an exponent without digits");
    }
    out = text_.substr(start, at_ - start);
    return true;
  }

  std::string_view text_;
  std::string &problem_;
  // Never passes the end of text_: each read is preceded by a check against its size.
  std::size_t at_ = 0;
};

}  // namespace

std::string withReplacedBytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = wellFormedLength(text, i);
    if (length == 0) {
      out += "\xef\xbf\xbd";
      // Moves on by one byte only, so good text after a broken sequence survives: e2 82 followed
      // by A gives two replacement characters and then A.
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::optional<JsonValue> parseJson(std::string_view text, std::string &problem) {
  // Clears any message from an earlier call, which broken would otherwise keep. After a success
  // problem is empty.
  problem.clear();
  return JsonReader(text, problem).document();
}

}  // namespace boussa_fuzz
