// The PGN token reader. Tokens end at blanks and at the characters that open
// a comment or a variation, so "e4{good}" reads as e4 followed by a comment.
#include "book/pgn.h"

constexpr int end_of_input = -1;

void start_pgn_reader(PgnReader *reader, FILE *file) {
    reader->file = file;
    reader->position = 0;
    reader->length = 0;
    reader->counted = 0;
    reader->lines = 0;
}

// Adds the line feeds of buffer[counted, end) to the line count.
static void count_lines(PgnReader *reader, size_t end) {
    for (size_t i = reader->counted; i < end; ++i)
        reader->lines += reader->buffer[i] == '\n';
    reader->counted = end;
}

// The number of the line that holds the byte just taken, counting from 1.
// Each byte is counted once: up to here when asked, the rest of a buffer
// before it is refilled.
static long current_line(PgnReader *reader) {
    count_lines(reader, reader->position);
    return reader->lines + 1;
}

// The next byte without taking it, or end_of_input.
static int peek_byte(PgnReader *reader) {
    if (reader->position == reader->length) {
        count_lines(reader, reader->length);
        reader->counted = 0;
        reader->length = std::fread(reader->buffer, 1, pgn_buffer_size, reader->file);
        reader->position = 0;
        if (reader->length == 0) return end_of_input;
    }
    return reader->buffer[reader->position];
}

static int take_byte(PgnReader *reader) {
    int c = peek_byte(reader);
    if (c != end_of_input) ++reader->position;
    return c;
}

// The blanks of "%s": space, tab, line feed, vertical tab, form feed, return.
static bool is_blank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool ends_token(int c) {
    return c == end_of_input || is_blank(c) || c == '{' || c == ';' || c == '(' || c == ')';
}

void skip_pgn_line(PgnReader *reader) {
    for (int c = peek_byte(reader); c != end_of_input && c != '\n'; c = peek_byte(reader))
        ++reader->position;
}

// After "{": everything up to and including the closing "}". A comment that
// never closes swallows the rest of the file, games and all: say where it
// began, so that the file can be mended.
static void skip_brace_comment(PgnReader *reader) {
    const long first_line = current_line(reader);
    for (int c = take_byte(reader); c != '}'; c = take_byte(reader)) {
        if (c == end_of_input) {
            std::fprintf(stderr, "Unterminated comment from line %ld to the end of the file\n",
                         first_line);
            return;
        }
    }
}

// After "(": everything up to and including the matching ")"; comments inside
// may hold parentheses of their own.
static void skip_variation(PgnReader *reader) {
    const long first_line = current_line(reader);
    int depth = 1;
    while (depth > 0) {
        int c = take_byte(reader);
        if (c == end_of_input) {
            std::fprintf(stderr, "Unterminated variation from line %ld to the end of the file\n",
                         first_line);
            return;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == '{')
            skip_brace_comment(reader);
        else if (c == ';')
            skip_pgn_line(reader);
    }
}

bool next_pgn_token(PgnReader *reader, PgnToken *token) {
    int c;
    for (;;) {
        c = peek_byte(reader);
        if (c == end_of_input) return false;
        ++reader->position;
        if (c == '{')
            skip_brace_comment(reader);
        else if (c == ';')
            skip_pgn_line(reader);
        else if (c == '(')
            skip_variation(reader);
        else if (!is_blank(c))
            break;
    }
    token->text[0] = static_cast<char>(c);
    token->length = 1;
    token->too_long = false;
    if (c != ')') { // a stray ")" is a token of its own
        for (c = peek_byte(reader); !ends_token(c); c = peek_byte(reader)) {
            ++reader->position;
            if (token->length < pgn_token_limit)
                token->text[token->length++] = static_cast<char>(c);
            else
                token->too_long = true;
        }
    }
    token->text[token->length] = '\0';
    return true;
}
