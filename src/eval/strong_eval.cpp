// The strong evaluation: feature counts and their weighted sum.
//
// One routine, extract(), walks the position and hands every feature count
// to a sink: the engine's sink adds the count times the feature's midgame
// and endgame weights, the tuner's keeps the counts. Each colour's terms are
// worked out on its own pieces seen from its own side (a black piece's
// squares with the ranks reversed), and added with the colour's sign.
//
// Sets of squares are 64-bit words, bit 8 * rank + file (a1 = 0), as the
// position keeps piece_sets. The attacks of the pieces are worked out once
// per evaluation, by magic multiplication; mobility, king attacks and
// threats are read from them.
//
// The engine's sum is the hot path of the strong search: it is inlined into
// two copies (portable code, and code for the population count and bit scan
// instructions, picked by the processor at start), keeps its two phase sums
// in one word, and skips the counting of terms that weigh nothing. The
// tuner's counts go through the same routine, portable, with every term.
#include "eval/strong_eval.h"

#include <cpuid.h>

#include <cstdint>
#include <initializer_list>

#include "eval/strong_weights.h"
#include "position/position.h"

static_assert(sizeof(strong_weights) / sizeof(strong_weights[0]) == strong_feature_count,
              "the weights header was written for another set of features");

namespace {

using Bits = uint64_t;

constexpr Bits file_a = 0x0101010101010101ull;
constexpr Bits file_h = file_a << 7;

// The king's square and the squares around it, by the king's bit.
struct KingZones {
    Bits zone[64];
};
constexpr KingZones build_king_zones() {
    KingZones t{};
    for (int b = 0; b < 64; ++b)
        for (int dr = -1; dr <= 1; ++dr)
            for (int df = -1; df <= 1; ++df) {
                const int r = (b >> 3) + dr, f = (b & 7) + df;
                if (r >= 0 && r < 8 && f >= 0 && f < 8) t.zone[b] |= Bits{1} << (8 * r + f);
            }
    return t;
}
constexpr KingZones king_zones = build_king_zones();

// The population count: the portable x86-64 build has no instruction for
// it, nearly every processor that runs it has one (popcnt). The engine's sum
// is compiled once with each of the two below and picks one when the program
// starts (strong_evaluate_white); the counts are the same.
struct PortableBits {
    // bits set, summed in the register
    static int count(Bits x) {
        x -= (x >> 1) & 0x5555555555555555ull;
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return static_cast<int>((x * 0x0101010101010101ull) >> 56);
    }
};
// The same with the instruction: only ever inlined into a function
// compiled for it (a target attribute), where the builtin becomes popcnt.
struct HardwareBits {
    static int count(Bits x) { return __builtin_popcountll(x); }
};
inline int lowest(Bits x) {
    return __builtin_ctzll(x);
}
constexpr Bits flip(Bits x) {
    return __builtin_bswap64(x);
}
constexpr Bits beside(Bits x) {
    return ((x & ~file_h) << 1) | ((x & ~file_a) >> 1);
}
constexpr Bits fill_up(Bits x) {
    x |= x << 8;
    x |= x << 16;
    return x | (x << 32);
}
constexpr Bits fill_down(Bits x) {
    x |= x >> 8;
    x |= x >> 16;
    return x | (x >> 32);
}
// White's pawn attacks (towards the higher ranks); black's are taken on the
// flipped set.
constexpr Bits pawn_attacks_up(Bits p) {
    return ((p & ~file_a) << 7) | ((p & ~file_h) << 9);
}
constexpr Bits pawn_attacks_down(Bits p) {
    return ((p & ~file_a) >> 9) | ((p & ~file_h) >> 7);
}

inline int distance(int a, int b) {
    const int dr = (a >> 3) - (b >> 3), df = (a & 7) - (b & 7);
    const int r = dr < 0 ? -dr : dr, f = df < 0 ? -df : df;
    return r > f ? r : f;
}

// Piece kinds in the order of their worth: pawn < bishop < rook < nightrider
// < queen; the king apart.
enum Kind : int { k_pawn, k_knight, k_bishop, k_rook, k_queen, k_king };
// piece codes by kind and colour (black, white)
constexpr int codes[6][2] = {{black_pawn, white_pawn},     {black_knight, white_knight},
                             {black_bishop, white_bishop}, {black_rook, white_rook},
                             {black_queen, white_queen},   {black_king, white_king}};
// king-danger units per attacked square around the king, by kind
constexpr int danger_units[6] = {0, 3, 2, 3, 5, 0};
constexpr int danger_cap = 40;

// A folded square of the piece-square tables: relative rank x the file's
// distance from the edge.
constexpr int folded(int relative_bit) {
    const int f = relative_bit & 7;
    return (relative_bit >> 3) * 4 + (f < 4 ? f : 7 - f);
}

// The lines of the riders as sets: for each direction and each square, the
// squares of the line beyond it to the board's edge (entry 64: none). The
// attacks along a direction are the line up to and including its first
// occupied square, found by a bit scan: the lowest bit for the directions
// towards the higher bits (up the board, or right along the rank), the
// highest for the others. The evaluation reads them from the tables below,
// which are filled from these.
struct Step {
    int dr;
    int df;
};
// rook 0..3, bishop 4..7 (the queen both), nightrider 8..15
constexpr Step steps[16] = {{1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1}, {-1, -1},
                            {1, -1}, {-1, 1}, {1, -2}, {-1, 2}, {1, 2}, {-1, -2},
                            {2, -1}, {-2, 1}, {2, 1},  {-2, -1}};
constexpr bool towards_higher(int d) {
    return steps[d].dr > 0 || (steps[d].dr == 0 && steps[d].df > 0);
}
struct Lines {
    Bits line[16][65];
};
constexpr Lines build_lines() {
    Lines t{};
    for (int d = 0; d < 16; ++d)
        for (int b = 0; b < 64; ++b) {
            int r = (b >> 3) + steps[d].dr, f = (b & 7) + steps[d].df;
            for (; r >= 0 && r < 8 && f >= 0 && f < 8; r += steps[d].dr, f += steps[d].df)
                t.line[d][b] |= Bits{1} << (8 * r + f);
        }
    return t;
}
constexpr Lines lines = build_lines();

// The riders' attacks by magic multiplication, the method of the field's
// "magic bitboards": the squares that can stop a rider on a square (its
// lines less each line's last square: at most 5 for the nightrider, 9 for
// the bishop, 6 on a file or a rank) are gathered from the occupied set by
// one multiply into the high bits, the index of a table of the attack sets
// of that square. The multipliers are found when the program starts (a few
// milliseconds), by trying sparse random numbers from a fixed seed until one
// sends every set of stopping squares to an entry of its own attacks; the
// tables are filled from the line attacks above as they are tried, so they
// agree with them by construction. Every square gets an index of as many
// bits as it has stopping squares: 1280 entries for the nightrider, 5248 for
// the bishop, 2560 each for the rook's files and ranks (one table for the
// rook's two lines would take 102400), 93 kB in all; the queen's attacks are
// the rook's and the bishop's.
struct Magic {
    Bits mask; // the stopping squares
    Bits multiplier;
    int shift;  // 64 less the index bits
    int offset; // of the square's entries in the table
};
constexpr int magic_table_size = 1280 + 5248 + 2 * 2560;
struct MagicTables {
    Magic nightrider[64];
    Magic bishop[64];
    Magic file[64]; // the rook's file
    Magic rank[64]; // and rank
    Bits attacks[magic_table_size];
};

// The attacks along directions first..last - 1 from sq, walked one line at a
// time (for building the tables).
Bits walked_attacks(int first, int last, int sq, Bits occupied) {
    Bits a = 0;
    for (int d = first; d < last; ++d) {
        const Bits line = lines.line[d][sq];
        const Bits blockers = line & occupied;
        int stop = 64;
        if (blockers != 0)
            stop = towards_higher(d) ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
        a |= line ^ lines.line[d][stop];
    }
    return a;
}

// Finds the multiplier of square sq for directions first..last - 1 and
// fills its entries from *used on; false when the table is full.
bool find_magic(MagicTables &t, Magic &m, int first, int last, int sq, int *used, uint64_t &seed) {
    Bits mask = 0;
    for (int d = first; d < last; ++d) {
        const Bits line = lines.line[d][sq];
        if (line == 0) continue;
        const int end = towards_higher(d) ? 63 - __builtin_clzll(line) : __builtin_ctzll(line);
        mask |= line & ~(Bits{1} << end);
    }
    // every set of stopping squares (the carry-rippler walk over the
    // subsets of the mask) and its attacks
    Bits subsets[512], attacks[512];
    int n = 0;
    Bits subset = 0;
    do {
        subsets[n] = subset;
        attacks[n] = walked_attacks(first, last, sq, subset);
        ++n;
        subset = (subset - mask) & mask;
    } while (subset != 0);
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    if (bits == 0) bits = 1;
    static int filled_in[magic_table_size]; // the trial that filled an entry
    static int trial_number = 0;
    for (;; ++bits) {
        const int size = 1 << bits;
        if (*used + size > magic_table_size) return false;
        Bits *entries = t.attacks + *used;
        int *filled = filled_in + *used;
        for (int tries = 0; tries < 100000; ++tries) {
            Bits candidate = ~Bits{0};
            for (int k = 0; k < 3; ++k) { // a sparse random number: three ANDed
                seed ^= seed >> 12;
                seed ^= seed << 25;
                seed ^= seed >> 27;
                candidate &= seed * 0x2545f4914f6cdd1dull;
            }
            // (a multiplier that brings few bits of the mask to the top
            // seldom fits: not tried)
            if (bits >= 6 && PortableBits::count((mask * candidate) >> 56) < 6) continue;
            ++trial_number;
            bool fits = true;
            for (int i = 0; i < n && fits; ++i) {
                const int index = static_cast<int>((subsets[i] * candidate) >> (64 - bits));
                if (filled[index] != trial_number) {
                    filled[index] = trial_number;
                    entries[index] = attacks[i];
                } else if (entries[index] != attacks[i]) {
                    fits = false;
                }
            }
            if (fits) {
                m = {mask, candidate, 64 - bits, *used};
                *used += size;
                return true;
            }
        }
    }
}

MagicTables build_magic_tables() {
    MagicTables t{};
    int used = 0;
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (int sq = 0; sq < 64; ++sq) {
        if (!find_magic(t, t.nightrider[sq], 8, 16, sq, &used, seed)) __builtin_trap();
        if (!find_magic(t, t.bishop[sq], 4, 8, sq, &used, seed)) __builtin_trap();
        if (!find_magic(t, t.file[sq], 0, 2, sq, &used, seed)) __builtin_trap();
        if (!find_magic(t, t.rank[sq], 2, 4, sq, &used, seed)) __builtin_trap();
    }
    return t;
}
const MagicTables magic_tables = build_magic_tables();

[[gnu::always_inline]] inline Bits magic_attacks(const Magic &m, Bits occupied) {
    return magic_tables
        .attacks[m.offset + static_cast<int>(((occupied & m.mask) * m.multiplier) >> m.shift)];
}

template <class Ops> [[gnu::always_inline]] inline Bits rook_attacks(int b, Bits occ) {
    return magic_attacks(magic_tables.file[b], occ) | magic_attacks(magic_tables.rank[b], occ);
}
template <class Ops> [[gnu::always_inline]] inline Bits bishop_attacks(int b, Bits occ) {
    return magic_attacks(magic_tables.bishop[b], occ);
}
template <class Ops> [[gnu::always_inline]] inline Bits nightrider_attacks(int b, Bits occ) {
    return magic_attacks(magic_tables.nightrider[b], occ);
}

// Pawn-structure counts of one side, its pawns' material and squares
// among them, `own` and `enemy` seen from its side;
// `passed` receives its passed pawns (seen from its side).
template <class Sink, class Ops>
[[gnu::always_inline]] inline void pawn_structure(Sink &sink, int sign, Bits own, Bits enemy,
                                                  Bits *passed) {
    for (Bits q = own; q != 0; q &= q - 1)
        sink.piece_relative(k_pawn, lowest(q), sign);
    const Bits own_files = fill_up(fill_down(own));
    const Bits enemy_files = fill_up(fill_down(enemy));
    const Bits exposed = own & ~enemy_files;
    // backward: no own pawn beside it on its rank or below, below the 7th rank
    const Bits backward = own & 0x0000ffffffffffffull & ~fill_up(beside(own));
    const Bits isolated = own & ~beside(own_files);
    sink.add(sf_backward, sign * Ops::count(backward));
    sink.add(sf_isolated, sign * Ops::count(isolated));
    sink.add(sf_backward_exposed, sign * Ops::count(backward & exposed));
    sink.add(sf_isolated_exposed, sign * Ops::count(isolated & exposed));
    sink.add(sf_doubled, sign * Ops::count(own & (fill_down(own) >> 8)));
    // passed: no enemy pawn ahead on its own file or the neighbouring ones
    const Bits stopped = fill_down((enemy | beside(enemy)) >> 8);
    const Bits p = own & ~stopped;
    *passed = p;
    for (Bits q = p; q != 0; q &= q - 1) {
        const int r = lowest(q) >> 3; // 1..6 for ranks 2..7
        if (r >= 1 && r <= 6) sink.add(sf_passed_rank + r - 1, sign);
    }
}

// The pawn cache of the engine's sum: the pawn-structure terms depend on the
// two pawn sets alone. An entry holds both sets in full.
struct PawnEntry {
    Bits white;
    Bits black;
    Bits passed[2]; // by colour, each seen from its own side
    int64_t sum;    // midgame and endgame (Packed)
};
constexpr int pawn_cache_bits = 14;
PawnEntry pawn_cache[1 << pawn_cache_bits];

// The engine's sum keeps the midgame and the endgame sums in one 64-bit
// word, the midgame's times 2^32 plus the endgame's, so that each term is
// one multiply and one add: the word is the exact sum of the terms' words,
// and each half is far inside 32 bits.
using Packed = int64_t;
constexpr Packed pack(int mg, int eg) {
    return static_cast<Packed>(mg) * (Packed{1} << 32) + eg;
}
constexpr int endgame_of(Packed p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p));
}
constexpr int midgame_of(Packed p) {
    return static_cast<int>((p - endgame_of(p)) >> 32);
}

// A piece's material and square weights in one, with its colour's sign, by
// colour, kind and square (the board's bit).
struct PieceWeights {
    Packed value[2][6][64];
};
constexpr PieceWeights build_piece_weights() {
    PieceWeights t{};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 6; ++k)
            for (int sq = 0; sq < 64; ++sq) {
                const int b = c == white ? sq : sq ^ 56; // the owner's relative bit
                int phase_value[2];
                for (int phase = 0; phase < 2; ++phase)
                    phase_value[phase] = (k < 5 ? strong_weights[sf_material + k][phase] : 0) +
                                         strong_weights[sf_pst + 32 * k + folded(b)][phase];
                const Packed v = pack(phase_value[0], phase_value[1]);
                t.value[c][k][sq] = c == white ? v : -v;
            }
    return t;
}
constexpr PieceWeights piece_weights = build_piece_weights();

// The weights in use: the fitted ones, less any group left out.
struct Weights {
    int16_t w[strong_feature_count][2];
};
// The feature ranges of the groups.
struct GroupRange {
    uint32_t group;
    int first;
    int end;
};
constexpr GroupRange group_ranges[] = {
    {eval_group_mobility, sf_mobility_knight, sf_king_attack},
    {eval_group_king, sf_king_attack, sf_threat_to_move},
    {eval_group_king, sf_shelter_own, sf_castling_rights},
    {eval_group_threats, sf_threat_to_move, sf_bishop_pair},
    {eval_group_passed, sf_passed_rank, sf_mobility_knight},
    {eval_group_pair, sf_bishop_pair, sf_rook_open},
    {eval_group_rooks, sf_rook_open, sf_shelter_own},
    {eval_group_tempo, sf_tempo, strong_feature_count},
    {eval_group_structure, sf_backward, sf_passed_rank},
    {eval_group_misc, sf_castling_rights, sf_tempo},
};
constexpr bool in_groups(int f, uint32_t groups) {
    for (const GroupRange &r : group_ranges)
        if ((groups & r.group) != 0 && f >= r.first && f < r.end) return true;
    return false;
}
// The groups games rejected are counted but weighed 0. King safety (king
// attacks, king danger, shelter and storms) lost against the same evaluation
// without it (2 s + 0.02 s, 129 games, -43 Elo, SPRT H0 accepted). The
// bishop pair, the tempo and the pawn structure (backward, isolated,
// doubled) each showed no gain in 640 to 2100 games, and the evaluation
// without the three plays as well as with them (2239 games, +5.3 Elo,
// non-regression SPRT H1). The castling rights and the blocked centre stay:
// with them at 0 as well it scored -8.7 Elo in 1075 games.
constexpr bool rejected_by_games(int f) {
    return in_groups(f, strong_rejected_groups);
}
constexpr Weights build_fitted_weights() {
    Weights t{};
    for (int f = 0; f < strong_feature_count; ++f)
        for (int phase = 0; phase < 2; ++phase)
            t.w[f][phase] = rejected_by_games(f) ? 0 : strong_weights[f][phase];
    return t;
}
constexpr Weights fitted_weights = build_fitted_weights();

// The weights in use as the engine's sum reads them, and whether any term
// of the king-safety group weighs anything: when none does, the sum leaves
// out their counting too (the value is the same).
struct ActiveWeights {
    Packed w[strong_feature_count];
    bool king;
};
constexpr ActiveWeights weigh(const Weights &from) {
    ActiveWeights t{};
    for (int f = 0; f < strong_feature_count; ++f) {
        t.w[f] = pack(from.w[f][0], from.w[f][1]);
        if (t.w[f] != 0 && in_groups(f, eval_group_king)) t.king = true;
    }
    return t;
}
ActiveWeights active = weigh(fitted_weights);

// Adds the weights of the counts.
struct WeightSink {
    static constexpr bool sums = true;
    Packed sum = 0;
    bool counts_king() const { return active.king; }
    void add(int feature, int value) { sum += active.w[feature] * value; }
    // a piece of kind on relative bit b, of the colour whose sign is s
    void piece_relative(int kind, int b, int s) {
        sum += piece_weights.value[s > 0 ? white : black][kind][s > 0 ? b : b ^ 56];
    }
    // a piece of kind and colour c on the board's bit sq
    void piece(int kind, int c, int sq) { sum += piece_weights.value[c][kind][sq]; }
};
// Keeps the counts.
struct CountSink {
    static constexpr bool sums = false;
    int *counts;
    static constexpr bool counts_king() { return true; }
    void add(int feature, int value) { counts[feature] += value; }
    void piece_relative(int kind, int b, int s) {
        if (kind < 5) counts[sf_material + kind] += s;
        counts[sf_pst + 32 * kind + folded(b)] += s;
    }
    void piece(int kind, int c, int sq) {
        piece_relative(kind, c == white ? sq : sq ^ 56, c == white ? 1 : -1);
    }
};

// The shelter of a king on relative bit `king` by `own` pawns (its side's
// view), and the storm of `enemy` pawns (seen from the enemy's side).
template <class Sink>
[[gnu::always_inline]] inline void king_shelter(Sink &sink, int sign, int king, Bits own,
                                                Bits enemy_own_view, bool opposite) {
    const int kf = king & 7, kr = king >> 3;
    for (int f = kf - 1; f <= kf + 1; ++f) {
        if (f < 0 || f > 7) {
            sink.add(sf_shelter_missing, sign);
            continue;
        }
        const Bits in_front = kr >= 7 ? 0 : own & (file_a << f) & (~Bits{0} << (8 * (kr + 1)));
        if (in_front != 0) {
            const int rear = lowest(in_front) >> 3;
            sink.add(f == kf ? sf_shelter_own : sf_shelter_side, sign * (1 - (rear - kr)));
        } else {
            sink.add(sf_shelter_missing, sign);
        }
    }
    if (!opposite) return;
    // the enemy's rearmost pawn on each file, on its own side's ranks
    // (1 on its first square ... 6 on our second), 6 for none
    for (int f = kf - 1; f <= kf + 1; ++f) {
        // (flipping the ranks keeps the files; a guard file has no pawns)
        const Bits on_file = f < 0 || f > 7 ? 0 : enemy_own_view & (file_a << f);
        const int advance = on_file == 0 ? 6 : (lowest(on_file) >> 3);
        sink.add(sf_storm, sign * advance);
        if (on_file == 0) sink.add(f == kf ? sf_open_king_file : sf_open_side_file, sign);
    }
}

// The attacks of a piece of kind K on sq.
template <int K, class Ops>
[[gnu::always_inline]] inline Bits piece_attacks(int sq, Bits occupied) {
    if constexpr (K == k_knight)
        return nightrider_attacks<Ops>(sq, occupied);
    else if constexpr (K == k_bishop)
        return bishop_attacks<Ops>(sq, occupied);
    else if constexpr (K == k_rook)
        return rook_attacks<Ops>(sq, occupied);
    else
        return rook_attacks<Ops>(sq, occupied) | bishop_attacks<Ops>(sq, occupied);
}
constexpr int mobility_base[6] = {
    0, sf_mobility_knight, sf_mobility_bishop, sf_mobility_rook, sf_mobility_queen, 0};

// The squares around the enemy king that one side's pieces attack.
struct KingPressure {
    int units = 0;                    // danger units
    int attackers = 0;                // pieces attacking one of the squares or more
    int hits[6] = {0, 0, 0, 0, 0, 0}; // attacked squares counted per piece, by kind
};

// The pieces of kind K and colour c on `pieces`: their material and
// squares, their mobility over `area`, their attacks on the enemy king's
// `zone` added to `king`; returns the squares they attack.
template <int K, class Sink, class Ops>
[[gnu::always_inline]] inline Bits kind_attacks(Sink &sink, int c, Bits pieces, Bits occupied,
                                                Bits area, Bits zone, KingPressure &king) {
    const int s = c == white ? 1 : -1;
    Bits all = 0;
    for (Bits x = pieces; x != 0; x &= x - 1) {
        const int sq = lowest(x);
        sink.piece(K, c, sq);
        const Bits a = piece_attacks<K, Ops>(sq, occupied);
        all |= a;
        sink.add(mobility_base[K] + Ops::count(a & area), s);
        const Bits hit = a & zone;
        if (hit != 0) {
            const int n = Ops::count(hit);
            king.hits[K] += n;
            king.units += n * danger_units[K];
            ++king.attackers;
        }
    }
    return all;
}

template <class Sink, class Ops> [[gnu::always_inline]] inline void extract(Sink &sink) {
    Bits sets[6][2];
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 2; ++c)
            sets[k][c] = piece_sets[codes[k][c]];
    Bits occupied_by[2] = {0, 0};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 2; ++c)
            occupied_by[c] |= sets[k][c];
    const Bits occupied = occupied_by[0] | occupied_by[1];
    const int sign_of[2] = {-1, 1};

    // material and piece-square tables: the kings here, the pawns with
    // their structure (cached with it), the pieces with their attacks
    if (sets[k_king][white] != 0) sink.piece(k_king, white, lowest(sets[k_king][white]));
    if (sets[k_king][black] != 0) sink.piece(k_king, black, lowest(sets[k_king][black]));

    // pawn structure, from the cache when the engine sums
    const Bits pawns_own_view[2] = {flip(sets[k_pawn][black]), sets[k_pawn][white]};
    // the other side's pawns seen from each side
    const Bits enemy_pawns_view[2] = {flip(sets[k_pawn][white]), sets[k_pawn][black]};
    Bits passed[2];
    if constexpr (Sink::sums) {
        const Bits w = sets[k_pawn][white], b = sets[k_pawn][black];
        const uint64_t mixed = w * 0x9e3779b97f4a7c15ull ^ (b * 0xc2b2ae3d27d4eb4full);
        PawnEntry &e = pawn_cache[mixed >> (64 - pawn_cache_bits)];
        if (e.white != w || e.black != b) {
            WeightSink pawn_sink;
            pawn_structure<WeightSink, Ops>(pawn_sink, 1, pawns_own_view[white],
                                            enemy_pawns_view[white], &e.passed[white]);
            pawn_structure<WeightSink, Ops>(pawn_sink, -1, pawns_own_view[black],
                                            enemy_pawns_view[black], &e.passed[black]);
            e.white = w;
            e.black = b;
            e.sum = pawn_sink.sum;
        }
        sink.sum += e.sum;
        passed[white] = e.passed[white];
        passed[black] = e.passed[black];
    } else {
        pawn_structure<Sink, Ops>(sink, 1, pawns_own_view[white], enemy_pawns_view[white],
                                  &passed[white]);
        pawn_structure<Sink, Ops>(sink, -1, pawns_own_view[black], enemy_pawns_view[black],
                                  &passed[black]);
    }

    // attacks
    const Bits pawn_attacks[2] = {pawn_attacks_down(sets[k_pawn][black]),
                                  pawn_attacks_up(sets[k_pawn][white])};
    Bits attacks[6][2];
    Bits attacked_by[2];
    int king_bit[2];
    for (int c = 0; c < 2; ++c) {
        king_bit[c] = sets[k_king][c] != 0 ? lowest(sets[k_king][c]) : 0;
        attacks[k_pawn][c] = pawn_attacks[c];
        attacks[k_king][c] =
            sets[k_king][c] != 0 ? king_zones.zone[king_bit[c]] & ~sets[k_king][c] : 0;
    }
    for (int c = 0; c < 2; ++c) {
        const int s = sign_of[c];
        const int e = c ^ 1;
        const Bits area = ~occupied_by[c] & ~pawn_attacks[e];
        // (no king, or no weight on the king-safety terms: no zone)
        const Bits zone =
            sets[k_king][e] != 0 && sink.counts_king() ? king_zones.zone[king_bit[e]] : 0;
        KingPressure king;
        attacks[k_knight][c] = kind_attacks<k_knight, Sink, Ops>(sink, c, sets[k_knight][c],
                                                                 occupied, area, zone, king);
        attacks[k_bishop][c] = kind_attacks<k_bishop, Sink, Ops>(sink, c, sets[k_bishop][c],
                                                                 occupied, area, zone, king);
        attacks[k_rook][c] =
            kind_attacks<k_rook, Sink, Ops>(sink, c, sets[k_rook][c], occupied, area, zone, king);
        attacks[k_queen][c] =
            kind_attacks<k_queen, Sink, Ops>(sink, c, sets[k_queen][c], occupied, area, zone, king);
        if (zone != 0) {
            for (int k = k_knight; k <= k_queen; ++k)
                if (king.hits[k] != 0) sink.add(sf_king_attack + k - k_knight, s * king.hits[k]);
            if (king.attackers >= 2) {
                const int u = king.units < danger_cap ? king.units : danger_cap;
                sink.add(sf_king_danger, s * (u * u / 16));
            }
        }
    }
    for (int c = 0; c < 2; ++c)
        attacked_by[c] = attacks[0][c] | attacks[1][c] | attacks[2][c] | attacks[3][c] |
                         attacks[4][c] | attacks[5][c];

    // threats by colour c on the pieces of the other colour
    for (int c = 0; c < 2; ++c) {
        const int s = sign_of[c];
        const int e = c ^ 1;
        const int base = c == side_to_move ? sf_threat_to_move : sf_threat_waiting;
        // the attacks of the kinds worth less than each kind
        Bits lower[6];
        lower[k_bishop] = attacks[k_pawn][c];
        lower[k_rook] = lower[k_bishop] | attacks[k_bishop][c];
        lower[k_knight] = lower[k_rook] | attacks[k_rook][c];
        lower[k_queen] = lower[k_knight] | attacks[k_knight][c];
        for (int k = k_knight; k <= k_queen; ++k) {
            const Bits hit = sets[k][e] & lower[k];
            if (hit != 0) sink.add(base + k - k_knight, s * Ops::count(hit));
        }
        const Bits undefended = attacked_by[c] & ~attacked_by[e];
        const Bits pieces =
            sets[k_knight][e] | sets[k_bishop][e] | sets[k_rook][e] | sets[k_queen][e];
        const Bits hanging = pieces & undefended;
        if (hanging != 0) sink.add(base + 4, s * Ops::count(hanging));
        const Bits loose_pawns = sets[k_pawn][e] & undefended;
        if (loose_pawns != 0) sink.add(base + 5, s * Ops::count(loose_pawns));
    }

    // passed pawns: a free way and the kings' distances
    for (int c = 0; c < 2; ++c) {
        const int s = sign_of[c];
        const Bits occupied_own_view = c == white ? occupied : flip(occupied);
        const int own_king_rel = c == white ? king_bit[white] : king_bit[black] ^ 56;
        const int enemy_king_rel = c == white ? king_bit[black] : king_bit[white] ^ 56;
        for (Bits q = passed[c]; q != 0; q &= q - 1) {
            const int b = lowest(q);
            const int r = b >> 3;         // 1..6
            if (r < 1 || r > 6) continue; // a set-up pawn on its first or last rank
            const Bits path = fill_up(Bits{1} << b) & ~(Bits{1} << b);
            if ((path & occupied_own_view) == 0) sink.add(sf_passed_free + r - 1, s);
            const int stop = b + 8;
            const int weight = r - 1;
            if (weight > 0) {
                const int own_d = distance(own_king_rel, stop);
                const int enemy_d = distance(enemy_king_rel, stop);
                sink.add(sf_passed_own_king, s * weight * (own_d < 5 ? own_d : 5));
                sink.add(sf_passed_enemy_king, s * weight * (enemy_d < 5 ? enemy_d : 5));
            }
        }
    }

    // bishops and rooks
    const Bits files_with_pawns[2] = {fill_up(fill_down(sets[k_pawn][black])),
                                      fill_up(fill_down(sets[k_pawn][white]))};
    for (int c = 0; c < 2; ++c) {
        const int s = sign_of[c];
        const int e = c ^ 1;
        if (Ops::count(sets[k_bishop][c]) >= 2) sink.add(sf_bishop_pair, s);
        const Bits rooks = sets[k_rook][c];
        if (rooks == 0) continue;
        const Bits open = rooks & ~files_with_pawns[c] & ~files_with_pawns[e];
        const Bits half_open = rooks & ~files_with_pawns[c] & files_with_pawns[e];
        const Bits seventh = rooks & (c == white ? 0x00ff000000000000ull : 0x000000000000ff00ull);
        if (open) sink.add(sf_rook_open, s * Ops::count(open));
        if (half_open) sink.add(sf_rook_half_open, s * Ops::count(half_open));
        if (seventh) sink.add(sf_rook_seventh, s * Ops::count(seventh));
    }

    // kings: shelter, storms, castling rights
    if (sets[k_king][white] != 0 && sets[k_king][black] != 0 && sink.counts_king()) {
        const int fw = king_bit[white] & 7, fb = king_bit[black] & 7;
        const bool opposite = fw - fb > 2 || fb - fw > 2;
        king_shelter(sink, 1, king_bit[white], pawns_own_view[white], pawns_own_view[black],
                     opposite);
        king_shelter(sink, -1, king_bit[black] ^ 56, pawns_own_view[black], pawns_own_view[white],
                     opposite);
    }
    const int rights = kept_castling_rights;
    const int white_rights = (rights & 1) + ((rights >> 1) & 1);
    const int black_rights = ((rights >> 2) & 1) + ((rights >> 3) & 1);
    if (white_rights != black_rights) sink.add(sf_castling_rights, white_rights - black_rights);

    // d- and e-pawns on their first squares with the square ahead taken
    int blocked = 0;
    for (int sq : {d2, e2})
        if (board[sq] == white_pawn && board[sq + 12] != empty) ++blocked;
    for (int sq : {d7, e7})
        if (board[sq] == black_pawn && board[sq - 12] != empty) --blocked;
    if (blocked != 0) sink.add(sf_blocked_centre, blocked);

    sink.add(sf_tempo, side_to_move == white ? 1 : -1);
}

inline int blend(int mg, int eg) {
    const int p = strong_eval_phase();
    return (mg * p + eg * (strong_phase_full - p)) / strong_phase_full;
}

struct Group {
    const char *name;
    int first;
};
constexpr Group groups[] = {
    {"material", sf_material},
    {"pst", sf_pst},
    {"backward", sf_backward},
    {"isolated", sf_isolated},
    {"backward_exposed", sf_backward_exposed},
    {"isolated_exposed", sf_isolated_exposed},
    {"doubled", sf_doubled},
    {"passed_rank", sf_passed_rank},
    {"passed_free", sf_passed_free},
    {"passed_own_king", sf_passed_own_king},
    {"passed_enemy_king", sf_passed_enemy_king},
    {"mobility_knight", sf_mobility_knight},
    {"mobility_bishop", sf_mobility_bishop},
    {"mobility_rook", sf_mobility_rook},
    {"mobility_queen", sf_mobility_queen},
    {"king_attack", sf_king_attack},
    {"king_danger", sf_king_danger},
    {"threat_to_move", sf_threat_to_move},
    {"threat_waiting", sf_threat_waiting},
    {"bishop_pair", sf_bishop_pair},
    {"rook_open", sf_rook_open},
    {"rook_half_open", sf_rook_half_open},
    {"rook_seventh", sf_rook_seventh},
    {"shelter_own", sf_shelter_own},
    {"shelter_side", sf_shelter_side},
    {"shelter_missing", sf_shelter_missing},
    {"storm", sf_storm},
    {"open_king_file", sf_open_king_file},
    {"open_side_file", sf_open_side_file},
    {"castling_rights", sf_castling_rights},
    {"blocked_centre", sf_blocked_centre},
    {"tempo", sf_tempo},
};

} // namespace

const char *strong_feature_group(int feature, int *offset) {
    const Group *found = &groups[0];
    for (const Group &g : groups)
        if (g.first <= feature) found = &g;
    *offset = feature - found->first;
    return found->name;
}

int strong_eval_phase() {
    return non_pawn_count < strong_phase_full ? non_pawn_count : strong_phase_full;
}

void strong_eval_features(int *counts) {
    for (int i = 0; i < strong_feature_count; ++i)
        counts[i] = 0;
    CountSink sink{counts};
    extract<CountSink, PortableBits>(sink);
}

namespace {

// The evaluation cache: the search asks for the value of one position
// several times (at an inner node and again in the quiescence search below
// it, after a null move, in a repeated line), so the last values are kept by
// position key. The key covers the board, the side to move and the castling
// rights, all the evaluation reads; an entry holds the whole key.
struct EvalEntry {
    uint32_t low;
    uint32_t high;
    int32_t value;  // white's view
    int32_t filled; // 0: empty; else 1 + the castling rights it was worked out with
};
constexpr int eval_cache_bits = 15; // 32768 entries of 16 bytes
EvalEntry eval_cache[1 << eval_cache_bits];

// The engine's sum, white's view, in its two copies: the portable one, and
// one compiled for the population count instruction (and BMI1's bit scans),
// taken when the processor has them.
template <class Ops> [[gnu::always_inline]] inline int weighed_sum() {
    WeightSink sink;
    extract<WeightSink, Ops>(sink);
    return blend(midgame_of(sink.sum), endgame_of(sink.sum));
}
int weighed_sum_portable() {
    return weighed_sum<PortableBits>();
}
[[gnu::target("popcnt,bmi")]] int weighed_sum_hardware() {
    return weighed_sum<HardwareBits>();
}
bool processor_has_bit_instructions() {
    // the processor's feature bits (cpuid): popcnt in leaf 1, BMI1 (tzcnt,
    // blsr) in leaf 7
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_POPCNT) == 0) return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_BMI) != 0;
}
const bool hardware_bits_available = processor_has_bit_instructions();
bool hardware_bits = hardware_bits_available;

} // namespace

int strong_evaluate_white() {
    return hardware_bits ? weighed_sum_hardware() : weighed_sum_portable();
}

bool strong_eval_use_bit_instructions(bool wanted) {
    hardware_bits = wanted && hardware_bits_available;
    return hardware_bits;
}

void strong_eval_leave_out(uint32_t groups) {
    static uint32_t left_out = 0;
    if (groups == left_out) return;
    left_out = groups;
    Weights weights = fitted_weights;
    for (int f = 0; f < strong_feature_count; ++f)
        if (in_groups(f, groups)) weights.w[f][0] = weights.w[f][1] = 0;
    active = weigh(weights);
    // values worked out with the old weights are gone (no pawn set has
    // every bit, so such an entry never matches)
    for (PawnEntry &e : pawn_cache)
        e.white = e.black = ~Bits{0};
    for (EvalEntry &e : eval_cache)
        e.filled = 0;
}

bool strong_feature_in_groups(int feature, uint32_t groups) {
    return in_groups(feature, groups);
}

int strong_evaluate() {
    // position_key's castling terms follow the king only: a rook leaving its
    // corner (or taken on it) switches none, so positions with other rights
    // can share it. The entry keeps the real rights as well, since the sum
    // weighs them.
    EvalEntry &e = eval_cache[position_key.low & ((1u << eval_cache_bits) - 1)];
    const int32_t filled = 1 + kept_castling_rights;
    int v;
    if (e.filled == filled && e.low == position_key.low && e.high == position_key.high) {
        v = e.value;
    } else {
        v = strong_evaluate_white();
        e.low = position_key.low;
        e.high = position_key.high;
        e.value = v;
        e.filled = filled;
    }
    return side_to_move == white ? v : -v;
}
