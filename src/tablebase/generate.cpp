// Retrograde analysis of the small endings, on a mailbox board of the
// generator's own (one per thread), with the library's direction tables.
#include "tablebase/generate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "position/attack.h"
#include "position/directions.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"
#include "tablebase/index.h"

namespace {

// Computes the distance to mate, or a draw, for the positions of an ending and checks the result.
// A stored byte is the distance in plies plus one: even distances are losses for the side to move,
// odd ones wins, and 0 marks an undecided entry during generation. tb_generate first looks at each
// position's own moves, then walks back from each distance to the positions one quiet move
// earlier. Captures and promotions lead into other tables, which have to be in memory beforehand.
// Two checks recompute values afterwards, one with this generator and one with the library's.
constexpr int mailbox(int square) {
    return square_of(square & 7, square >> 3);
}
constexpr int compact(int square) {
    return 8 * rank_of(square) + file_of(square);
}
constexpr int colour_of(int code) {
    return code & 1;
}
// The code of a piece kind (given by its white code) in a colour.
constexpr int piece_in(int white_code, int colour) {
    return colour == white ? white_code : white_code + 1;
}

// The generator's board: the position's pieces on an otherwise empty mailbox.
struct Board {
    int code[board_size];
};

// Everything outside the playing squares is off_board, which is not empty, so the walks below stop
// at the edge without a range test.
constexpr Board build_empty_board() {
    Board b{};
    for (int s = 0; s < board_size; ++s)
        b.code[s] = is_playing_square(s) ? empty : off_board;
    return b;
}
constexpr Board empty_board = build_empty_board();

void fill_board(Board *b, const TbPosition &pos) {
    *b = empty_board;
    for (int i = 0; i < pos.men; ++i)
        b->code[mailbox(pos.square[i])] = pos.piece[i];
}

// Whether a piece of colour attacks the mailbox square: the walk of
// is_attacked on the generator's board.
bool attacked(const Board &b, int s, int colour) {
    const int king = piece_in(white_king, colour);
    const int rook = piece_in(white_rook, colour);
    const int queen = piece_in(white_queen, colour);
    const int bishop = piece_in(white_bishop, colour);
    const int pawn = piece_in(white_pawn, colour);
    const int knight = piece_in(white_knight, colour);
    for (int d : rook_directions) {
        int t = s + d;
        if (b.code[t] == king) return true;
        while (b.code[t] == empty)
            t += d;
        if (b.code[t] == rook || b.code[t] == queen) return true;
    }
    for (int d : bishop_directions) {
        int t = s + d;
        // a white pawn attacks upward, so it stands below the square
        if (b.code[t] == pawn && (colour == white ? d < 0 : d > 0)) return true;
        if (b.code[t] == king) return true;
        while (b.code[t] == empty)
            t += d;
        if (b.code[t] == bishop || b.code[t] == queen) return true;
    }
    // Knights ride here: the leap is repeated over empty squares in the same direction until a
    // piece or the edge stops it.
    for (int d : nightrider_directions) {
        int t = s + d;
        while (b.code[t] == empty)
            t += d;
        if (b.code[t] == knight) return true;
    }
    return false;
}

int king_square(const TbPosition &pos, int colour) {
    const int king = piece_in(white_king, colour);
    for (int i = 0; i < pos.men; ++i)
        if (pos.piece[i] == king) return mailbox(pos.square[i]);
    return 0;
}

// A move of the generator: the slot of the mover, its target, the slot of
// the piece taken (-1: none) and the code it becomes (0: no promotion).
struct GenMove {
    int slot;
    int to; // mailbox square
    int taken;
    int promoted;
};
// Size of the fixed move buffers. pseudo_moves writes without testing it, so it must cover the
// busiest position a layout can hold, with a pawn's promotion counting as four moves.
constexpr int gen_move_capacity = 160;

int slot_on(const TbPosition &pos, int mailbox_square) {
    int square = compact(mailbox_square);
    for (int i = 0; i < pos.men; ++i)
        if (pos.square[i] == square) return i;
    return -1;
}

// The pseudo-legal moves of side: king steps, slides, nightrider rides,
// pawn steps, captures and promotions. No castling and no en passant: the
// tables hold neither.
int pseudo_moves(const Board &b, const TbPosition &pos, int side, GenMove *moves) {
    int n = 0;
    auto target = [&](int slot, int to, int promoted) {
        int code = b.code[to];
        int taken = code == empty ? -1 : slot_on(pos, to);
        moves[n++] = GenMove{slot, to, taken, promoted};
    };
    // off_board has to be ruled out by name, as its low bit would otherwise be read as a colour.
    auto enemy = [&](int code) {
        return code != empty && code != off_board && colour_of(code) != side;
    };
    for (int i = 0; i < pos.men; ++i) {
        int code = pos.piece[i];
        if (colour_of(code) != side) continue;
        int s = mailbox(pos.square[i]);
        int kind = white_kind(code);
        if (kind == white_pawn) {
            int forward = side == white ? 12 : -12;
            int last_rank = side == white ? 7 : 0;
            int start_rank = side == white ? 1 : 6;
            auto pawn_to = [&](int to) {
                if (rank_of(to) == last_rank) {
                    for (int p : {white_queen, white_rook, white_bishop, white_knight})
                        target(i, to, piece_in(p, side));
                } else {
                    target(i, to, 0);
                }
            };
            if (b.code[s + forward] == empty) {
                pawn_to(s + forward);
                if (rank_of(s) == start_rank && b.code[s + 2 * forward] == empty)
                    target(i, s + 2 * forward, 0);
            }
            for (int to : {s + forward - 1, s + forward + 1})
                if (enemy(b.code[to])) pawn_to(to);
            continue;
        }
        const int *directions = queen_directions;
        int count = 8;
        bool slides = true;
        if (kind == white_king) slides = false;
        if (kind == white_rook) directions = rook_directions, count = 4;
        if (kind == white_bishop) directions = bishop_directions, count = 4;
        // slides stays true, so a knight repeats its leap like the other riders; only the king is
        // held to one step.
        if (kind == white_knight) directions = nightrider_directions;
        for (int k = 0; k < count; ++k) {
            int d = directions[k];
            int t = s + d;
            while (b.code[t] == empty) {
                target(i, t, 0);
                if (!slides) break;
                t += d;
            }
            if (enemy(b.code[t])) target(i, t, 0);
        }
    }
    return n;
}

// The position after a move.
TbPosition after_move(const TbPosition &pos, const GenMove &m) {
    TbPosition child = pos;
    child.square[m.slot] = compact(m.to);
    if (m.promoted != 0) child.piece[m.slot] = m.promoted;
    if (m.taken >= 0) {
        // Closes the gap by shifting later slots down, which keeps the order of the rest. With
        // four men and slot 2 taken, slot 3 moves to 2 and men becomes 3; the mover's new square
        // was written before, so it moves along.
        for (int j = m.taken; j + 1 < child.men; ++j) {
            child.square[j] = child.square[j + 1];
            child.piece[j] = child.piece[j + 1];
        }
        --child.men;
    }
    child.side ^= 1;
    return child;
}

// Whether the move leaves the mover's own king unattacked.
bool leaves_king_safe(Board *b, const TbPosition &pos, const GenMove &m) {
    int from = mailbox(pos.square[m.slot]);
    int mover = pos.piece[m.slot];
    // Kept so the board can be put back: the move is tried on b itself, and children_of goes on
    // using the same board for the next move.
    int old = b->code[m.to];
    b->code[from] = empty;
    b->code[m.to] = m.promoted != 0 ? m.promoted : mover;
    // pos still has the king's old square, so a king move takes its target instead.
    int king = white_kind(mover) == white_king ? m.to : king_square(pos, pos.side);
    bool safe = !attacked(*b, king, pos.side ^ 1);
    b->code[m.to] = old;
    b->code[from] = mover;
    return safe;
}

// The value of the position a capture or promotion leads to, from the tables
// in memory; false when its table is not there.
bool exit_value(const TbPosition &child, uint8_t *value) {
    if (child.men == 2) {
        *value = tb_draw; // the bare kings
        return true;
    }
    return tb_lookup(child, value) && *value != tb_unused;
}

// Whether the index holds a legal position of its own: a decodable one
// whose index it is and where the side not to move is not in check.
bool own_position(const TableLayout &layout, uint64_t index, TbPosition *pos, Board *b) {
    if (!tb_decode(layout, index, pos)) return false;
    // Several indices may decode to positions that tb_index treats as equal; only the index it
    // returns is kept, and tb_generate marks the others tb_unused.
    if (tb_index(layout, *pos) != index) return false;
    fill_board(b, *pos);
    return !attacked(*b, king_square(*pos, pos->side ^ 1), pos->side);
}

// Runs work(begin, end) over [0, size) in chunks on threads.
template <typename Work> void parallel_for(uint64_t size, int threads, Work work) {
    constexpr uint64_t chunk = 1 << 14;
    std::atomic<uint64_t> next{0};
    auto run = [&]() {
        for (;;) {
            // Each fetch_add hands out a chunk once. For 40000 entries the starts are 0, 16384 and
            // 32768, the last one ending at 40000, and a start of 49152 ends the thread.
            uint64_t begin = next.fetch_add(chunk);
            if (begin >= size) return;
            work(begin, std::min(size, begin + chunk));
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too; with threads at 1 or less it does
    // everything alone. The joins make the function return only when all chunks are done, which
    // the level passes below depend on.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (auto &thread : pool)
        thread.join();
}

// A failed exchange reloads seen, so the loop ends either with value stored or with another
// thread's larger or equal value in place.
void raise_to(std::atomic<int> &maximum, int value) {
    int seen = maximum.load();
    while (value > seen && !maximum.compare_exchange_weak(seen, value)) {
    }
}

// The in-table children of a position, each index once, and what its
// captures and promotions give. Returns false when a table is missing.
struct Children {
    uint64_t inside[gen_move_capacity];
    int inside_count;
    uint8_t exits[gen_move_capacity];
    int exit_count;
    int legal;
    bool in_check;
};

// Needs b to hold exactly pos. A quiet move gives an index into this same table, a capture or
// promotion a finished value from another one. On false the struct is only partly filled.
bool children_of(const TableLayout &layout, const TbPosition &pos, Board *b, Children *c) {
    GenMove moves[gen_move_capacity];
    int n = pseudo_moves(*b, pos, pos.side, moves);
    c->inside_count = 0;
    c->exit_count = 0;
    c->legal = 0;
    c->in_check = attacked(*b, king_square(pos, pos.side), pos.side ^ 1);
    for (int i = 0; i < n; ++i) {
        if (!leaves_king_safe(b, pos, moves[i])) continue;
        ++c->legal;
        TbPosition child = after_move(pos, moves[i]);
        if (moves[i].taken < 0 && moves[i].promoted == 0) {
            c->inside[c->inside_count++] = tb_index(layout, child);
        } else {
            uint8_t value;
            if (!exit_value(child, &value)) return false;
            c->exits[c->exit_count++] = value;
        }
    }
    // Two moves can reach the same index. The backward walk lowers a predecessor's counter once
    // for each child index, so counting it twice here would keep the counter from reaching zero.
    std::sort(c->inside, c->inside + c->inside_count);
    c->inside_count =
        static_cast<int>(std::unique(c->inside, c->inside + c->inside_count) - c->inside);
    return true;
}

constexpr uint8_t cannot_lose = 0x80; // in the move counter: a capture or promotion holds the draw
constexpr uint8_t no_pending = 0xFF;

} // namespace

// Win goes before draw and draw before loss, with the quickest win and the slowest loss. Children
// 3 and 6 have distances 2 and 5: the first is lost for the opponent, so the result is a win in 3,
// stored as 4. Children 4 and 6 are both won for the opponent, giving losses in 4 and 6, and the
// slower one is stored as 7.
uint8_t tb_value_from_children(const uint8_t *children, int count, bool in_check) {
    if (count == 0) return in_check ? 1 : tb_draw;
    int quickest_win = -1, slowest_loss = -1;
    bool draw = false;
    for (int i = 0; i < count; ++i) {
        uint8_t v = children[i];
        if (v == tb_draw) {
            draw = true;
            continue;
        }
        int d = v - 1;
        if (d % 2 == 0) {
            // the child's side to move is mated: we mate one ply later
            if (quickest_win < 0 || d + 1 < quickest_win) quickest_win = d + 1;
        } else {
            slowest_loss = std::max(slowest_loss, d + 1);
        }
    }
    if (quickest_win >= 0) return static_cast<uint8_t>(quickest_win + 1);
    if (draw) return tb_draw;
    return static_cast<uint8_t>(slowest_loss + 1);
}

// Uses three arrays of one byte a position: val has the result, cnt the number of quiet children
// not yet known to lose, pend a distance from captures or promotions that waits for its turn. The
// slot is released at the start and filled again only on success, and figures is written only then
// too.
bool tb_generate(int number, int threads, TableFigures *figures) {
    const TableLayout &layout = tb_layouts[number];
    const uint64_t size = layout.size;
    TableSlot &slot = tb_tables[number];
    tb_release_table(number);
    uint8_t *val = static_cast<uint8_t *>(std::calloc(size, 1));
    uint8_t *cnt = static_cast<uint8_t *>(std::calloc(size, 1));
    uint8_t *pend = static_cast<uint8_t *>(std::malloc(size));
    if (val == nullptr || cnt == nullptr || pend == nullptr) {
        std::fprintf(stderr, "%s: not enough memory\n", layout.name);
        std::free(val), std::free(cnt), std::free(pend);
        return false;
    }
    std::atomic<bool> failed{false};
    std::atomic<int> deepest{0};

    // the positions' own moves: mates, captures, promotions, move counts
    parallel_for(size, threads, [&](uint64_t begin, uint64_t end) {
        TbPosition pos;
        Board b;
        Children c;
        for (uint64_t index = begin; index < end; ++index) {
            pend[index] = no_pending;
            if (!own_position(layout, index, &pos, &b)) {
                val[index] = tb_unused;
                continue;
            }
            if (!children_of(layout, pos, &b, &c)) {
                failed = true;
                return;
            }
            if (c.legal == 0) {
                val[index] = c.in_check ? 1 : tb_draw;
                cnt[index] = cannot_lose;
                continue;
            }
            int quickest_win = -1, slowest_loss = 0;
            bool draw = false;
            for (int i = 0; i < c.exit_count; ++i) {
                uint8_t v = c.exits[i];
                if (v == tb_draw) {
                    draw = true;
                } else if ((v - 1) % 2 == 0) {
                    if (quickest_win < 0 || v < quickest_win) quickest_win = v; // (v - 1) + 1
                } else {
                    // An odd child distance is the opponent's win: v - 1 plies from the child are
                    // v plies from here.
                    slowest_loss = std::max(slowest_loss, static_cast<int>(v));
                }
            }
            if (c.inside_count == 0) {
                // only captures and promotions: decided now
                if (quickest_win >= 0)
                    val[index] = static_cast<uint8_t>(quickest_win + 1);
                else if (!draw)
                    val[index] = static_cast<uint8_t>(slowest_loss + 1);
                cnt[index] = cannot_lose;
                raise_to(deepest, val[index]);
                continue;
            }
            cnt[index] = static_cast<uint8_t>(c.inside_count);
            // A win through a capture or promotion is held in pend, not written yet, because a
            // quiet move may win sooner. The flag keeps the counter from turning the position into
            // a loss meanwhile.
            if (quickest_win >= 0) {
                cnt[index] |= cannot_lose;
                pend[index] = static_cast<uint8_t>(quickest_win);
                raise_to(deepest, quickest_win + 1);
            } else if (draw) {
                cnt[index] |= cannot_lose;
            } else {
                // Each exit here loses, so the position is lost once the quiet children fail too.
                // Without exits slowest_loss is 0 and the level alone sets the distance.
                pend[index] = static_cast<uint8_t>(slowest_loss);
            }
        }
    });
    if (failed) {
        std::fprintf(stderr, "%s: a table it leads into is missing\n", layout.name);
        std::free(val), std::free(cnt), std::free(pend);
        return false;
    }

    // distance by distance, backwards
    for (int level = 0; level <= deepest.load() && !failed; ++level) {
        // Waiting wins have odd distances only. They are written before the backward pass of the
        // same level so that it spreads them along with the rest.
        if (level % 2 == 1) {
            parallel_for(size, threads, [&](uint64_t begin, uint64_t end) {
                for (uint64_t index = begin; index < end; ++index)
                    if (val[index] == 0 && (cnt[index] & cannot_lose) && pend[index] == level)
                        val[index] = static_cast<uint8_t>(level + 1);
            });
        }
        parallel_for(size, threads, [&](uint64_t begin, uint64_t end) {
            TbPosition pos;
            Board b;
            uint64_t before[gen_move_capacity];
            GenMove moves[gen_move_capacity];
            for (uint64_t index = begin; index < end; ++index) {
                // The values written during this pass are at least level + 2, so none of them is
                // picked up before its own level.
                if (val[index] != level + 1) continue;
                tb_decode(layout, index, &pos);
                fill_board(&b, pos);
                // the moves that led here: the other side's quiet moves taken back
                const int mover = pos.side ^ 1;
                int n = 0;
                // Pieces other than pawns can retrace their quiet moves, so a quiet move made from
                // here by the side that has just moved ends on a square it may have come from.
                // Captures and promotions are skipped, as the first pass dealt with them.
                int m = pseudo_moves(b, pos, mover, moves);
                for (int i = 0; i < m; ++i) {
                    GenMove back = moves[i];
                    if (back.taken >= 0 || back.promoted != 0) continue;
                    int from = mailbox(pos.square[back.slot]);
                    int code = pos.piece[back.slot];
                    if (white_kind(code) == white_pawn) continue; // pawns are taken back below
                    b.code[from] = empty;
                    b.code[back.to] = code;
                    TbPosition earlier = pos;
                    earlier.square[back.slot] = compact(back.to);
                    earlier.side = mover;
                    // In the earlier position the mover is to move, so the other king must not
                    // stand attacked there; otherwise it is not a position of the table.
                    bool legal = !attacked(b, king_square(earlier, pos.side), mover);
                    b.code[back.to] = empty;
                    b.code[from] = code;
                    if (legal) before[n++] = tb_index(layout, earlier);
                }
                for (int i = 0; i < pos.men; ++i) {
                    if (pos.piece[i] != white_pawn || mover != white) continue;
                    int s = mailbox(pos.square[i]);
                    // Ranks count from 0. For a pawn on rank 3, one step back is rank 2 and two
                    // steps back is rank 1, the start rank. From rank 2 the second step would be
                    // rank 0, and from rank 4 it would be rank 2; both end the loop.
                    for (int steps = 1; steps <= 2; ++steps) {
                        int from = s - 12 * steps;
                        if (b.code[s - 12] != empty || b.code[from] != empty) break;
                        if (rank_of(from) < 1 || (steps == 2 && rank_of(from) != 1)) break;
                        b.code[s] = empty;
                        b.code[from] = white_pawn;
                        TbPosition earlier = pos;
                        earlier.square[i] = compact(from);
                        earlier.side = mover;
                        bool legal = !attacked(b, king_square(earlier, pos.side), mover);
                        b.code[from] = empty;
                        b.code[s] = white_pawn;
                        if (legal) before[n++] = tb_index(layout, earlier);
                    }
                }
                // Matches the merging in children_of: each earlier index may lower its counter
                // once for this child.
                std::sort(before, before + n);
                n = static_cast<int>(std::unique(before, before + n) - before);
                for (int i = 0; i < n; ++i) {
                    uint64_t q = before[i];
                    std::atomic_ref<uint8_t> value(val[q]);
                    // Decided entries keep their value: levels rise, so the first win found is the
                    // quickest.
                    if (value.load(std::memory_order_relaxed) != 0) continue;
                    if (level % 2 == 0) {
                        // the side to move here is mated: the mover wins one ply earlier
                        uint8_t expected = 0;
                        // Several threads may reach q at once, but all bring the same value here,
                        // so it does not matter which exchange succeeds.
                        value.compare_exchange_strong(expected, static_cast<uint8_t>(level + 2));
                        raise_to(deepest, level + 1);
                    } else {
                        std::atomic_ref<uint8_t> moves_left(cnt[q]);
                        // fetch_sub returns the old count, so only the thread that takes the last
                        // child sees zero. A counter of 3 gets there after three children; 0x83,
                        // with the flag set, stops at 0x80 and the position is not made a loss.
                        if (moves_left.fetch_sub(1) - 1 != 0) continue;
                        // The loser picks the longest defence, quiet or not. At level 5 with 8 in
                        // pend the distance is 8, stored as 9 and spread when the loop gets to
                        // level 8.
                        int distance = std::max(level + 1, static_cast<int>(pend[q]));
                        if (distance > tb_max_distance) {
                            failed = true;
                            continue;
                        }
                        uint8_t expected = 0;
                        value.compare_exchange_strong(expected, static_cast<uint8_t>(distance + 1));
                        raise_to(deepest, distance);
                    }
                }
            }
        });
        if (deepest.load() > tb_max_distance) failed = true;
    }
    std::free(cnt);
    std::free(pend);
    if (failed) {
        std::fprintf(stderr, "%s: a mate longer than %d plies\n", layout.name, tb_max_distance);
        std::free(val);
        return false;
    }
    // From here val belongs to the slot and is not freed in this function.
    slot.values = val;
    slot.state = table_loaded;
    tb_most_men = std::max(tb_most_men, layout.men);

    // figures
    TableFigures f{};
    for (uint64_t index = 0; index < size; ++index) {
        uint8_t v = val[index];
        if (v == tb_unused) continue;
        // Each half of the index range is one side to move: with size 100, index 30 gives 0 and
        // index 70 gives 1.
        int side = static_cast<int>(index / (size / 2));
        ++f.positions[side];
        if (v == tb_draw) continue;
        int d = v - 1;
        if (d % 2 == 1) {
            ++f.wins[side];
            if (d > f.longest_win[side]) {
                f.longest_win[side] = d;
                f.longest_index[side] = index;
            }
        } else {
            ++f.losses[side];
        }
        f.longest = std::max(f.longest, d);
    }
    // white's wins where a capture or promotion starts a quickest mate
    std::atomic<uint64_t> capture_wins{0}, capture_winning{0};
    parallel_for(size / 2, threads, [&](uint64_t begin, uint64_t end) {
        TbPosition pos;
        Board b;
        Children c;
        for (uint64_t index = size / 2 + begin; index < size / 2 + end; ++index) {
            uint8_t v = val[index];
            if (v == tb_unused || v == tb_draw || (v - 1) % 2 == 0) continue;
            tb_decode(layout, index, &pos);
            fill_board(&b, pos);
            children_of(layout, pos, &b, &c);
            bool quickest = false, winning = false;
            for (int i = 0; i < c.exit_count; ++i) {
                if (c.exits[i] == tb_draw || (c.exits[i] - 1) % 2 != 0) continue;
                winning = true;
                // An exit stored as 3 is lost in 2, so taking it wins in 3, which is 4 in this
                // table.
                quickest = quickest || c.exits[i] + 1 == v;
            }
            if (quickest) ++capture_wins;
            if (winning) ++capture_winning;
        }
    });
    f.capture_wins = capture_wins.load();
    f.capture_winning = capture_winning.load();
    slot.longest = f.longest;
    *figures = f;
    return true;
}

// Needs the table's values in the slot. Each byte is derived anew from its children by
// tb_value_from_children, apart from the counters of the level passes; entries that are no
// position of their own must be tb_unused. A missing exit table counts as an error for each
// position that needs it.
uint64_t tb_self_check(int number, int threads) {
    const TableLayout &layout = tb_layouts[number];
    const uint8_t *val = tb_tables[number].values;
    std::atomic<uint64_t> errors{0};
    parallel_for(layout.size, threads, [&](uint64_t begin, uint64_t end) {
        TbPosition pos;
        Board b;
        Children c;
        uint8_t children[2 * gen_move_capacity];
        for (uint64_t index = begin; index < end; ++index) {
            bool own = own_position(layout, index, &pos, &b);
            if (!own) {
                if (val[index] != tb_unused) ++errors;
                continue;
            }
            if (val[index] == tb_unused || !children_of(layout, pos, &b, &c)) {
                ++errors;
                continue;
            }
            int n = 0;
            for (int i = 0; i < c.inside_count; ++i)
                children[n++] = val[c.inside[i]];
            for (int i = 0; i < c.exit_count; ++i)
                children[n++] = c.exits[i];
            if (tb_value_from_children(children, n, c.in_check) != val[index]) ++errors;
        }
    });
    return errors.load();
}

// Runs on one thread, as it sets up positions in the library's global state and leaves that state
// changed. The number checked leaves out skipped and rejected entries and may exceed samples: 1000
// entries with 300 samples give a stride of 3 and 334 starts.
uint64_t tb_library_check(int number, uint64_t samples, uint64_t *checked) {
    const TableLayout &layout = tb_layouts[number];
    const uint8_t *val = tb_tables[number].values;
    uint64_t errors = 0;
    *checked = 0;
    if (samples == 0) return 0;
    uint64_t stride = samples >= layout.size ? 1 : layout.size / samples;
    uint64_t mix = 0x9E3779B97F4A7C15ull;
    for (uint64_t base = 0; base < layout.size; base += stride) {
        // a scattered index within each stride
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the high bits, since the low bits of such a generator repeat after short periods.
        // The sequence starts from a constant, so the same table and sample count test the same
        // entries each time.
        uint64_t index = base + (stride > 1 ? (mix >> 33) % stride : 0);
        if (index >= layout.size || val[index] == tb_unused) continue;
        TbPosition pos;
        Board b;
        if (!own_position(layout, index, &pos, &b)) {
            ++errors;
            continue;
        }
        // the position on the library's board, without castling rights
        int codes[board_size];
        for (int s = 0; s < board_size; ++s)
            codes[s] = empty;
        for (int i = 0; i < pos.men; ++i)
            codes[mailbox(pos.square[i])] = pos.piece[i];
        side_to_move = pos.side;
        set_up_position(codes);
        // Marks both king home squares as moved before the rights are worked out anew. The table
        // knows no castling, so a castling move would upset the comparison of move counts.
        square_move_count[e1] += 1;
        square_move_count[e8] += 1;
        refresh_castling_rights();
        MoveList list;
        int count = 0;
        generate_moves(list, &count);
        uint8_t children[max_moves];
        int legal = 0;
        bool lost_table = false;
        for (int i = 0; i < count; ++i) {
            // Saved by hand and put back after unmake_move, so that each move starts from the same
            // key and en passant square.
            HashKey key = position_key;
            int ep = ep_square;
            make_move(list, i);
            if (is_legal_move(list, i)) {
                TbPosition child;
                child.men = 0;
                child.side = side_to_move;
                // Rebuilds the child from the library's piece sets, lowest bit first, so the
                // lookup sees what make_move really produced. Bit numbers serve as compact
                // squares.
                for (int code = white_pawn; code <= black_bishop; ++code)
                    for (uint64_t set = piece_sets[code]; set != 0; set &= set - 1) {
                        child.square[child.men] = __builtin_ctzll(set);
                        child.piece[child.men] = code;
                        ++child.men;
                    }
                uint8_t v = tb_draw;
                if (child.men > 2 && (!tb_lookup(child, &v) || v == tb_unused)) lost_table = true;
                children[legal++] = v;
            }
            unmake_move(list, i);
            position_key = key;
            ep_square = ep;
        }
        Children c;
        bool in_check = is_attacked(side_to_move == white ? white_king_square : black_king_square,
                                    side_to_move ^ 1) != 0;
        bool same_moves = children_of(layout, pos, &b, &c) && c.legal == legal;
        // The two generators must agree on the number of legal moves as well as on the value;
        // repeated children do not alter the result of tb_value_from_children.
        if (lost_table || !same_moves ||
            tb_value_from_children(children, legal, in_check) != val[index])
            ++errors;
        ++*checked;
    }
    return errors;
}
