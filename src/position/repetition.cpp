// Repetitions by the rules of chess: the en-passant test and the count of
// earlier occurrences.
#include "position/repetition.h"

#include <initializer_list>

#include "position/attack.h"

bool en_passant_possible() {
    if (ep_square == 0) return false;
    // the pawn that stepped stands just beyond the passed-over square, seen
    // from the side to move, and may be taken from either side of it
    const int own_pawn = side_to_move == white ? white_pawn : black_pawn;
    const int stepped = side_to_move == white ? ep_square - 12 : ep_square + 12;
    const int king = side_to_move == white ? white_king_square : black_king_square;
    for (const int from : {stepped - 1, stepped + 1}) {
        if (board[from] != own_pawn) continue;
        // Try the capture on the board alone: the attack test reads pawns
        // and kings from the board and walks the lines of the enemy line
        // pieces on the board, so the piece list and the piece sets may
        // keep both pawns where they were meanwhile.
        const int taken = board[stepped];
        board[from] = empty;
        board[stepped] = empty;
        board[ep_square] = own_pawn;
        const bool safe = is_attacked(king, side_to_move ^ 1) == 0;
        board[ep_square] = empty;
        board[stepped] = taken;
        board[from] = own_pawn;
        if (safe) return true;
    }
    return false;
}

int earlier_occurrences(const HashKey &key, int newest, int enough) {
    const int oldest = history_count - fifty_count;
    int found = 0;
    for (int i = newest; i >= 0 && i >= oldest; i -= 2)
        if (same_key(key_history[i], key) && ++found == enough) break;
    return found;
}
