// A reader of PGN text: whitespace-delimited tokens, with comments and
// variations passed over.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int pgn_token_limit = 255;     // characters of a token that are kept
constexpr int pgn_buffer_size = 1 << 16; // bytes read from the file at a time

struct PgnReader {
    FILE *file;
    size_t position; // next unread byte of buffer
    size_t length;   // bytes in buffer
    size_t counted;  // bytes of buffer whose line feeds are in lines
    long lines;      // line feeds read before buffer[counted]
    unsigned char buffer[pgn_buffer_size];
};

struct PgnToken {
    char text[pgn_token_limit + 1]; // the token, cut to pgn_token_limit characters
    int length;                     // characters kept in text
    bool too_long;                  // the token had more than pgn_token_limit characters
};

// Starts reading an open file.
void start_pgn_reader(PgnReader *reader, FILE *file);
// Reads the next token, passing over blanks, {comments}, ";" comments to the
// end of the line and (variations), nested; false at the end of the input.
// A comment or variation still open at the end of the input is reported on
// standard error with the line where it began.
bool next_pgn_token(PgnReader *reader, PgnToken *token);
// Passes over the rest of the current line, up to its line feed.
void skip_pgn_line(PgnReader *reader);
