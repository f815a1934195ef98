// CSV records are found alike before and after the end of the input is known.
#include "rows/csv_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace boussa_cli {
namespace {

TEST(NextCsvRecord, FindsWhereRecordsEndAndJoinsTheirLines) {
  struct Case {
    const char *text;
    bool at_end;
    bool whole;           // whether a record is found
    const char *record;   // its text
    std::size_t length;   // the bytes it takes
    std::uint64_t lines;  // the lines it takes
  };
  const Case cases[] = {
      {"a,b\nc", false, true, "a,b", 4, 1},
      {"a,b\r\nc", false, true, "a,b", 5, 1},
      {"a,b", false, false, "", 0, 0},  // its line may go on
      {"a,b", true, true, "a,b", 3, 1},
      {"", true, false, "", 0, 0},
      {"\n\nx", false, true, "", 1, 1},
      {"\"two\r\nlines\",1\r\nnext", false, true, "\"two\nlines\",1", 16, 2},
      {"\"two\nlines\",1\r\n", false, true, "\"two\nlines\",1", 15, 2},
      {"\"open\n", false, false, "", 0, 0},  // the quote may close further on
      {"\"open\nto the end", true, true, "\"open\nto the end", 16, 2},
      {"\"say \"\"hi\"\"\",1\n", false, true, "\"say \"\"hi\"\"\",1", 15, 1},
  };
  std::string joined;
  for (const Case &c : cases) {
    CsvRecord record{};
    ASSERT_EQ(next_csv_record(c.text, c.at_end, 1000, joined, record), c.whole) << c.text;
    if (!c.whole) continue;
    EXPECT_EQ(record.text, c.record) << c.text;
    EXPECT_EQ(record.length, c.length) << c.text;
    EXPECT_EQ(record.lines, c.lines) << c.text;
  }
  // A quote left open takes lines in only up to the longest record.
  CsvRecord record{};
  ASSERT_TRUE(next_csv_record("\"12345\n789\nlast\n", false, 8, joined, record));
  EXPECT_EQ(record.text, "\"12345\n789");
  EXPECT_EQ(record.lines, 2u);
  // So does a line that has no end yet (a device that never gives a line
  // feed): the longest record is not waited for beyond its size.
  ASSERT_TRUE(next_csv_record("123456789", false, 8, joined, record));
  EXPECT_EQ(record.text, "123456789");
  EXPECT_EQ(record.length, 9u);
  EXPECT_FALSE(next_csv_record("1234567", false, 8, joined, record));
  ASSERT_TRUE(next_csv_record("\"1\n234567", false, 8, joined, record));
  EXPECT_EQ(record.lines, 2u);
}

}  // namespace
}  // namespace boussa_cli
