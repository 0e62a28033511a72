// The board diagram for a person at the console.
#include "driver/diagram.h"

#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "position/position.h"

// Two characters per piece code: white a blank and a capital, black an
// asterisk and the capital. The nightrider keeps the knight's letter.
static const char *const square_labels[piece_code_count] = {
    "!!", " P", "*P", " N", "*N", " K", "*K", " R", "*R", " Q", "*Q", " B", "*B", "  ",
};
static const char board_border[] = "+----+----+----+----+----+----+----+----+";

// Appends text to the diagram being built at *end.
static void append(char *&end, const char *text) {
    size_t length = std::strlen(text);
    std::memcpy(end, text, length);
    end += length;
}

void print_board(FILE *stream, int orientation) {
    // The diagram is built whole and written at once: the streams are
    // unbuffered while the program plays.
    char text[1024];
    char *end = text;
    const bool white_at_bottom = (orientation & 1) != 0;
    append(end, "  ");
    append(end, board_border);
    append(end, "\n");
    for (int row = 0; row < 8; ++row) {
        const int rank = white_at_bottom ? 7 - row : row; // 0..7
        *end++ = static_cast<char>('1' + rank);
        append(end, " |");
        for (int column = 0; column < 8; ++column) {
            const int square = square_of(white_at_bottom ? column : 7 - column, rank);
            const int code = board[square];
            if (code == off_board) continue;
            *end++ = ' ';
            append(end, code > off_board && code < piece_code_count ? square_labels[code] : "??");
            append(end, " |");
        }
        append(end, "\n  ");
        append(end, board_border);
        append(end, "\n");
    }
    append(end, white_at_bottom ? "\n     a    b    c    d    e    f    g    h\n\n"
                                : "\n     h    g    f    e    d    c    b    a\n\n");
    fwrite(text, 1, static_cast<size_t>(end - text), stream);
}
