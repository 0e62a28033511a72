// Advice for the person at the board: "hint" and "bk".
#pragma once

// Time of the search behind a hint when neither the last line nor the book
// has a move, in centiseconds.
constexpr int hint_search_time = 50;

// "hint": "Hint: <move>" with the move the engine expects from the side to
// move: the second move of the line of its last think while the game stands
// where its move left it (the first move of the last line searched from this
// position, as in analysis, otherwise), else a book move, else the best move
// of a short search. Nothing when there is no legal move or
// the position was refused.
void print_hint();
// "bk": the book moves of the position in SAN with their shares of the
// book's counts, one line each beginning with a tab ("\tNf3 42%"), then an
// empty line; "\tno book moves" and the empty line when there are none.
void print_book_moves();
