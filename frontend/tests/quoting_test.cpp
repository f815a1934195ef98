#include "text/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace boussa_cli {
namespace {

TEST(QuoteInput, EscapesWhatATerminalWouldActOnAndCutsLongText) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"45.3", "'45.3'"},
      {"12\r", "'12\\r'"},
      {"\x1b[2J\x07", "'\\x1B[2J\\x07'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"tab\there\\", "'tab\\there\\\\'"},
      {"Z\xC3\xBCrich", "'Z\xC3\xBCrich'"},  // UTF-8 stays as it is
      {"\xC2\x9B"
       "31m",
       "'\\xC2\\x9B31m'"},                             // a C1 control is escaped
      {"\xFF\xC3", "'\\xFF\\xC3'"},                    // bytes that are not UTF-8
      {"\xE0\x80\x80", "'\\xE0\\x80\\x80'"},           // an overlong form of NUL
      {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"},           // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", "'\\xF4\\x90\\x80\\x80'"},  // beyond U+10FFFF
      {"\xE2\x80\xB2 \xF0\x9F\xA7\xAD", "'\xE2\x80\xB2 \xF0\x9F\xA7\xAD'"},  // a prime, a compass
      {std::string(100000, '9'), "'" + std::string(40, '9') + "'... (100000 characters in all)"},
  };
  for (const Case &c : cases) EXPECT_EQ(quote_input(c.text), c.quoted);
  EXPECT_EQ(quote_input(std::string(50, 'a'), std::string::npos), "'" + std::string(50, 'a') + "'");
}

}  // namespace
}  // namespace boussa_cli
