// A copy of the whole position state and the test that nothing changed.
#include "support/snapshot.h"

#include <cstddef>
#include <cstring>

// Copies the engine's global position state into one flat struct and later compares a second copy
// with the first, field by field. A test calls take_snapshot, runs the function under test, then
// asks snapshot_difference, which takes its own snapshot of the globals as they stand and compares
// bytes. That works because both copies start zeroed and leave out the same scratch, so anything
// not copied is equal on both sides.
void take_snapshot(PositionSnapshot *snapshot) {
    std::memset(snapshot, 0, sizeof *snapshot);
    // The sizes here and below are those of the global arrays, so each array in PositionSnapshot
    // must be at least as large as the one it mirrors.
    std::memcpy(snapshot->board, board, sizeof board);
    // slot 0 is make_move's scratch for "no piece taken"; slots past
    // piece_count are unused
    for (int slot = 1; slot <= piece_count && slot < max_piece_slots; ++slot)
        snapshot->piece_list[slot] = piece_list[slot];
    std::memcpy(snapshot->square_slot, square_slot, sizeof square_slot);
    snapshot->piece_count = piece_count;
    snapshot->white_king_square = white_king_square;
    snapshot->black_king_square = black_king_square;
    snapshot->side_to_move = side_to_move;
    snapshot->ep_square = ep_square;
    std::memcpy(snapshot->square_move_count, square_move_count, sizeof square_move_count);
    snapshot->white_castled = white_castled;
    snapshot->black_castled = black_castled;
    snapshot->fifty_count = fifty_count;
    snapshot->ply = ply;
    snapshot->position_key = position_key;
    snapshot->history_count = history_count;
    // Only the keys in use are copied; those past history_count stay zero, so leftovers of moves
    // made and taken back do not count as a difference. The range check keeps a broken count from
    // copying outside the arrays: a negative one would turn into a huge size. The bad count itself
    // is still stored and compared.
    if (history_count >= 0 && history_count <= key_history_size)
        std::memcpy(snapshot->key_history, key_history, sizeof(HashKey) * history_count);
    snapshot->non_pawn_count = non_pawn_count;
    snapshot->captures_only = captures_only;
    std::memcpy(snapshot->piece_sets, piece_sets, sizeof piece_sets);
    // the entry of empty is make_move's scratch
    snapshot->piece_sets[empty] = 0;
    snapshot->material_sum = material_sum;
    snapshot->kept_castling_rights = kept_castling_rights;
}

// The comparison only reads the globals, so it can be called repeatedly against one snapshot. The
// result points to a string literal and stays valid after the call.
const char *snapshot_difference(const PositionSnapshot &snapshot) {
    PositionSnapshot now;
    take_snapshot(&now);
    struct Field {
        const char *name;
        const void *then, *now;
        size_t bytes;
    };
    const PositionSnapshot &s = snapshot;
    // A field added to PositionSnapshot needs a line here as well as a copy in take_snapshot, or
    // its changes go unnoticed. The order decides which name is reported: if a stray key is left
    // behind and the count goes from 3 to 4, history_count is named, not key_history.
    const Field fields[] = {
        {"board", &s.board, &now.board, sizeof now.board},
        {"piece_list", &s.piece_list, &now.piece_list, sizeof now.piece_list},
        {"square_slot", &s.square_slot, &now.square_slot, sizeof now.square_slot},
        {"piece_count", &s.piece_count, &now.piece_count, sizeof now.piece_count},
        {"white_king_square", &s.white_king_square, &now.white_king_square,
         sizeof now.white_king_square},
        {"black_king_square", &s.black_king_square, &now.black_king_square,
         sizeof now.black_king_square},
        {"side_to_move", &s.side_to_move, &now.side_to_move, sizeof now.side_to_move},
        {"ep_square", &s.ep_square, &now.ep_square, sizeof now.ep_square},
        {"square_move_count", &s.square_move_count, &now.square_move_count,
         sizeof now.square_move_count},
        {"white_castled", &s.white_castled, &now.white_castled, sizeof now.white_castled},
        {"black_castled", &s.black_castled, &now.black_castled, sizeof now.black_castled},
        {"fifty_count", &s.fifty_count, &now.fifty_count, sizeof now.fifty_count},
        {"ply", &s.ply, &now.ply, sizeof now.ply},
        {"position_key", &s.position_key, &now.position_key, sizeof now.position_key},
        {"history_count", &s.history_count, &now.history_count, sizeof now.history_count},
        {"key_history", &s.key_history, &now.key_history, sizeof now.key_history},
        {"non_pawn_count", &s.non_pawn_count, &now.non_pawn_count, sizeof now.non_pawn_count},
        {"captures_only", &s.captures_only, &now.captures_only, sizeof now.captures_only},
        {"piece_sets", &s.piece_sets, &now.piece_sets, sizeof now.piece_sets},
        {"material_sum", &s.material_sum, &now.material_sum, sizeof now.material_sum},
        {"kept_castling_rights", &s.kept_castling_rights, &now.kept_castling_rights,
         sizeof now.kept_castling_rights},
    };
    for (const Field &field : fields)
        if (std::memcmp(field.then, field.now, field.bytes) != 0) return field.name;
    return nullptr;
}
