// Reading input lines and the small text tests of the command loop.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one line (at most 255 characters kept, line feed dropped) into a
// 256-byte buffer; returns false at end of input with nothing read.
bool read_input_line(char *buffer, FILE *stream);
// True when the first four characters are a letter, a digit, a letter and a
// digit (ASCII, either case).
bool is_coordinate_text(const char *text);
// Reads a decimal integer: leading white space, an optional sign, digits up to
// the first other character; the value saturates at the 64-bit range. Returns
// the character after the digits, or nullptr (value untouched) without digits.
const char *read_decimal(const char *text, int64_t *value);
