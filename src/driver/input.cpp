// Reading input lines and the small text tests of the command loop.
#include "driver/input.h"

#include <cstdint>
#include <cstdio>

#include "driver/driver.h"

bool read_input_line(char *buffer, FILE *stream) {
    int length = 0;
    bool pending_return = false; // a carriage return not yet known to end the line
    int c = getc(stream);
    if (c == EOF) {
        buffer[0] = '\0';
        return false;
    }
    while (c != EOF && c != '\n') {
        // A carriage return is kept only when more of the line follows it, so
        // that CRLF input reads like LF input.
        if (pending_return) {
            if (length < input_line_size - 1) buffer[length++] = '\r';
            pending_return = false;
        }
        if (c == '\r') {
            pending_return = true;
        } else if (length < input_line_size - 1) {
            buffer[length++] = static_cast<char>(c);
        }
        c = getc(stream);
    }
    buffer[length] = '\0';
    return true;
}

static bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
static bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_coordinate_text(const char *text) {
    return is_ascii_letter(text[0]) && is_ascii_digit(text[1]) && is_ascii_letter(text[2]) &&
           is_ascii_digit(text[3]);
}

const char *read_decimal(const char *text, int64_t *value) {
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!is_ascii_digit(*p)) return nullptr;
    // accumulate toward the negative side, which holds one value more
    int64_t result = 0;
    for (; is_ascii_digit(*p); ++p) {
        int digit = *p - '0';
        if (result < (INT64_MIN + digit) / 10)
            result = INT64_MIN;
        else
            result = result * 10 - digit;
    }
    if (!negative) result = result == INT64_MIN ? INT64_MAX : -result;
    *value = result;
    return p;
}
