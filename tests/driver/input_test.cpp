// Reading input lines, the coordinate-shape test and the number reader.
#include <climits>

#include "driver_fixture.h"

namespace {

// The lines read_input_line gives for the bytes, until it reports the end.
std::vector<std::string> read_lines(const std::string &bytes) {
    std::vector<std::string> lines;
    // The temporary file belongs to this function, which closes it after the last read.
    FILE *stream = stream_of(bytes);
    char buffer[input_line_size];
    // guard against a reader that never reports the end
    for (int i = 0; i < 1000 && read_input_line(buffer, stream); ++i) {
        // A length below the buffer size means that the terminating NUL lies inside the buffer.
        EXPECT_LT(std::strlen(buffer), static_cast<size_t>(input_line_size));
        // This copies the text, because the next call overwrites the buffer.
        lines.emplace_back(buffer);
    }
    EXPECT_EQ(buffer[0], '\0'); // the end leaves the empty text
    fclose(stream);
    return lines;
}

using Lines = std::vector<std::string>;

// A line feed ends a line and does not start another, so "abc\n" and "abc" both give one line,
// while a lone line feed gives one empty line.
TEST(ReadInputLine, SplitsAtLineFeedsAndReportsTheEnd) {
    EXPECT_EQ(read_lines(""), Lines{});
    EXPECT_EQ(read_lines("abc\n"), Lines{"abc"});
    EXPECT_EQ(read_lines("abc"), Lines{"abc"});
    EXPECT_EQ(read_lines("\n"), Lines{""});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(read_lines("\n\n"), (Lines{"", ""}));
    EXPECT_EQ(read_lines("e2e4\nquit\n"), (Lines{"e2e4", "quit"}));
    EXPECT_EQ(read_lines("  \t \n"), Lines{"  \t "});
}

// At most one carriage return goes, and only from the end: "a\r\r\n" keeps its first one.
TEST(ReadInputLine, RemovesOnlyTheCarriageReturnThatEndsTheLine) {
    EXPECT_EQ(read_lines("help\r\n"), Lines{"help"});
    EXPECT_EQ(read_lines("help\r"), Lines{"help"});
    EXPECT_EQ(read_lines("\r\n"), Lines{""});
    EXPECT_EQ(read_lines("a\rb\r\n"), Lines{"a\rb"});
    EXPECT_EQ(read_lines("a\r\r\n"), Lines{"a\r"});
    EXPECT_EQ(read_lines("a\r\nb\r\n"), (Lines{"a", "b"}));
}

TEST(ReadInputLine, KeepsTheFirst255CharactersAndDropsTheRest) {
    // The 45 characters beyond the limit must be consumed up to the line feed, or they would turn
    // up as a line before "next".
    const std::string long_line(300, 'x');
    const Lines lines = read_lines(long_line + "\nnext\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(255, 'x'));
    EXPECT_EQ(lines[1], "next");
    EXPECT_EQ(read_lines(std::string(255, 'y') + "\n"), Lines{std::string(255, 'y')});
    EXPECT_EQ(read_lines(std::string(256, 'y') + "\n"), Lines{std::string(255, 'y')});
    // the carriage return of a cut line is dropped with the rest
    EXPECT_EQ(read_lines(std::string(255, 'z') + "\r\n"), Lines{std::string(255, 'z')});
    // Here the stream ends while the surplus is being skipped, and the kept part still counts as a
    // line.
    EXPECT_EQ(read_lines(std::string(5000, 'w')), Lines{std::string(255, 'w')});
}

TEST(ReadInputLine, BinaryBytesAndNulsStayInsideTheirLine) {
    // The length is given because the literal holds NULs, at which the constructor would otherwise
    // stop. The byte 0xff equals EOF once narrowed to a signed char, so it checks that the reader
    // does not take it for the end.
    const std::string bytes("a\0b\nc\xff\x01\n\0\n", 10);
    const Lines lines = read_lines(bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a"); // the text ends at the NUL
    EXPECT_EQ(lines[1], "c\xff\x01");
    EXPECT_EQ(lines[2], "");
}

TEST(IsCoordinateText, LetterDigitLetterDigit) {
    for (const char *text : {"e2e4", "E2E4", "z9a0", "e7e8", "e7e8q", "a1b2 and more", "Z0Z0"})
        EXPECT_TRUE(is_coordinate_text(text)) << text;
    // The literals with \xe9 are split because a hex escape swallows all hex digits after it, here
    // the 2 and the 4.
    for (const char *text : {"", "e", "e2", "e2e", "2e4e", "e2-e4", "ee44", "e24e",
                             "\xe9"
                             "2e4",
                             "e2\xe9"
                             "4",
                             " e2e4", "Nf3"})
        EXPECT_FALSE(is_coordinate_text(text)) << text;
}

TEST(ReadDecimal, ReadsLikeTheCLibraryButSaturates) {
    struct Case {
        const char *text;
        bool read;
        int64_t value;
        int used; // characters consumed
    };
    // The count includes blanks and sign: "  42x" uses two blanks and two digits. Out-of-range
    // numbers are still consumed whole, as the twenty nines show.
    const Case cases[] = {
        {"42", true, 42, 2},
        {"  42x", true, 42, 4},
        {"\t-5 7", true, -5, 3},
        {"+7", true, 7, 2},
        {"007", true, 7, 3},
        {"0:30", true, 0, 1},
        {"99999999999999999999", true, INT64_MAX, 20},
        {"-99999999999999999999", true, INT64_MIN, 21},
        {"9223372036854775807", true, INT64_MAX, 19},
        {"-9223372036854775808", true, INT64_MIN, 20},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {"+ 5", false, 0, 0},
        {"abc", false, 0, 0},
        {"x12", false, 0, 0},
    };
    for (const Case &c : cases) {
        // A start value no case expects shows that a failed read leaves the variable alone.
        int64_t value = 12345;
        const char *end = read_decimal(c.text, &value);
        EXPECT_EQ(end != nullptr, c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : 12345) << c.text;
        if (end != nullptr) {
            EXPECT_EQ(end - c.text, c.used) << c.text;
        }
    }
}

} // namespace
