// ketril_tune: fits the strong evaluation's weights to the quiet positions
// of our own self-play games (make tune-data) and writes them as
// src/eval/strong_weights.h.
//
//   ketril_tune -data FILE [-out HEADER] [-label TEXT] [-held 0.1]
//               [-epochs 200] [-rate 1] [-batch 16384] [-patience 4]
//               [-limit N] [-seed S] [-fix-material 1] [-l2 L]
//               [-without king,mobility,threats,passed,pair,rooks,tempo,structure,misc|none]
//
// Each line of the data is a FEN and the game's result for white (1, 0.5,
// 0). The positions are set up on the board one by one and their feature
// counts taken by the evaluation's own routine (strong_eval_features), so
// the tuner has no copy of the terms. A share of them (-held) is kept apart,
// in a fixed order drawn from -seed, for the early stop. -fix-material 1
// keeps the material weights as they are, so that the values keep their
// scale (a pawn near 100) and only the other terms move. -l2 L draws each
// weight back towards its starting value by a penalty L * (w - start)^2
// (default 1e-8; 0 for none). -without names groups of terms whose weights
// stay 0 (by default the ones the engine weighs 0, strong_rejected_groups),
// so that the others are fitted as the engine will use them.
//
// Exit status 1 for bad options or unreadable data, 2 when the fit did not
// lower the held-out loss.
//
// It starts from hand-set weights (the engine's material values and a tempo,
// every other weight 0), fits K to them, and prints K, the loss per epoch on
// both sets, the weights found beside the old ones (the header compiled into
// this program), and the
// value of each piece (its material weight plus the mean of its square
// table), and writes the header with a comment naming the data and this
// command.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/fit.h"
#include "eval/strong_eval.h"
#include "eval/strong_weights.h"
#include "position/fen.h"
#include "position/keys.h"
#include "position/position.h"

namespace {

struct Options {
    const char *data = nullptr;
    const char *out = nullptr;
    const char *label = nullptr;
    double held = 0.1;
    long limit = 0;
    bool fix_material = false;                 // the material weights stay as they were
    uint32_t without = strong_rejected_groups; // groups held at 0
    AdamSettings adam;
};

void print_epoch(const EpochLoss &e) {
    std::printf("epoch %3d  train %.6f  held-out %.6f\n", e.epoch, e.train, e.held);
    std::fflush(stdout);
}

// Reads the data: each position set up and counted, a share to held.
bool read_data(const Options &o, FitSet *train, FitSet *held, long *lines_read) {
    FILE *file = std::fopen(o.data, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot read %s\n", o.data);
        return false;
    }
    start_fit_set(train, strong_feature_count);
    start_fit_set(held, strong_feature_count);
    uint64_t state = o.adam.seed * 0xD1B54A32D192ED03ull + 7;
    char line[512];
    int counts[strong_feature_count];
    long n = 0, bad = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        char *end = line + std::strlen(line);
        while (end > line && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' '))
            *--end = 0;
        char *blank = std::strrchr(line, ' ');
        if (blank == nullptr) {
            ++bad;
            continue;
        }
        *blank = 0;
        const double result = std::atof(blank + 1);
        SetUpPosition position;
        if (!read_fen(line, &position) || (result != 0 && result != 0.5 && result != 1)) {
            ++bad;
            continue;
        }
        set_up_fen_position(position);
        strong_eval_features(counts);
        const double share = static_cast<double>(strong_eval_phase()) / strong_phase_full;
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const double u =
            static_cast<double>((state * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
        add_fit_position(u < o.held ? held : train, counts, share, result);
        if (++n == o.limit) break;
    }
    std::fclose(file);
    if (bad != 0)
        std::fprintf(stderr, "%ld lines of %s were no position and result\n", bad, o.data);
    *lines_read = n;
    return n > 0;
}

std::string feature_name(int f) {
    int offset = 0;
    const char *group = strong_feature_group(f, &offset);
    int next_offset = 0;
    const bool single =
        (f + 1 >= strong_feature_count || strong_feature_group(f + 1, &next_offset) != group) &&
        offset == 0;
    return single ? std::string(group) : std::string(group) + "[" + std::to_string(offset) + "]";
}

// A piece's value: its material weight plus the mean of its table over the
// squares it can stand on (a pawn: the relative ranks 2 to 7).
void piece_value(const std::vector<double> &w, int kind, double *mg, double *eg) {
    double sm = 0, se = 0;
    int squares = 0;
    for (int sq = 0; sq < 32; ++sq) {
        if (kind == 0 && (sq < 4 || sq >= 28)) continue;
        sm += w[2 * (sf_pst + 32 * kind + sq)];
        se += w[2 * (sf_pst + 32 * kind + sq) + 1];
        ++squares;
    }
    *mg = w[2 * (sf_material + kind)] + sm / squares;
    *eg = w[2 * (sf_material + kind) + 1] + se / squares;
}

bool write_header(const char *path, const std::vector<double> &w, const std::string &comment) {
    FILE *out = std::fopen(path, "w");
    if (out == nullptr) return false;
    std::fprintf(out, "// The strong evaluation's weights: midgame, endgame, by feature\n");
    std::fprintf(
        out, "// (eval/strong_eval.h). Written by ketril_tune (tools/tune.cpp); do not edit.\n");
    // the comment's lines wrapped at a blank before 96 columns
    size_t begin = 0;
    while (begin < comment.size()) {
        size_t end = comment.find('\n', begin);
        if (end == std::string::npos) end = comment.size();
        std::string line = comment.substr(begin, end - begin);
        while (line.size() > 96) {
            const size_t cut = line.rfind(' ', 96);
            if (cut == std::string::npos || cut <= 3) break;
            std::fprintf(out, "%s\n", line.substr(0, cut).c_str());
            line = "//  " + line.substr(cut + 1);
        }
        std::fprintf(out, "%s\n", line.c_str());
        begin = end + 1;
    }
    std::fprintf(out, "#pragma once\n\n#include <cstdint>\n\n#include \"eval/strong_eval.h\"\n\n");
    std::fprintf(out, "// clang-format off\n");
    std::fprintf(out, "constexpr int16_t strong_weights[strong_feature_count][2] = {\n");
    for (int f = 0; f < strong_feature_count; ++f)
        std::fprintf(out, "    {%ld, %ld}, // %s\n", std::lround(w[2 * f]),
                     std::lround(w[2 * f + 1]), feature_name(f).c_str());
    std::fprintf(out, "};\n// clang-format on\n");
    return std::fclose(out) == 0;
}

// A comma-separated list of groups (mobility, king, threats, passed, pair,
// rooks, tempo, structure, misc) or
// "none", as bits.
bool read_groups(const char *text, uint32_t *groups) {
    static const struct {
        const char *name;
        uint32_t bit;
    } names[] = {{"mobility", eval_group_mobility}, {"king", eval_group_king},
                 {"threats", eval_group_threats},   {"passed", eval_group_passed},
                 {"pair", eval_group_pair},         {"rooks", eval_group_rooks},
                 {"tempo", eval_group_tempo},       {"structure", eval_group_structure},
                 {"misc", eval_group_misc}};
    *groups = 0;
    if (std::strcmp(text, "none") == 0) return true;
    std::string rest = text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string name = rest.substr(0, comma);
        bool known = false;
        for (const auto &n : names)
            if (name == n.name) {
                *groups |= n.bit;
                known = true;
            }
        if (!known) return false;
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    // the penalty the games chose: +168 Elo against the fit without it, which
    // played level with the design's evaluation
    o.adam.l2 = 1e-8;
    std::string command = "ketril_tune";
    for (int i = 1; i < argc; ++i) {
        command += " ";
        command += argv[i];
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const char *a = argv[i], *v = argv[i + 1];
        if (std::strcmp(a, "-data") == 0)
            o.data = v;
        else if (std::strcmp(a, "-out") == 0)
            o.out = v;
        else if (std::strcmp(a, "-label") == 0)
            o.label = v;
        else if (std::strcmp(a, "-held") == 0)
            o.held = std::atof(v);
        else if (std::strcmp(a, "-epochs") == 0)
            o.adam.max_epochs = std::atoi(v);
        else if (std::strcmp(a, "-rate") == 0)
            o.adam.rate = std::atof(v);
        else if (std::strcmp(a, "-batch") == 0)
            o.adam.batch = static_cast<size_t>(std::atol(v));
        else if (std::strcmp(a, "-patience") == 0)
            o.adam.patience = std::atoi(v);
        else if (std::strcmp(a, "-limit") == 0)
            o.limit = std::atol(v);
        else if (std::strcmp(a, "-seed") == 0)
            o.adam.seed = std::strtoull(v, nullptr, 10);
        else if (std::strcmp(a, "-fix-material") == 0)
            o.fix_material = std::atoi(v) != 0;
        else if (std::strcmp(a, "-l2") == 0)
            o.adam.l2 = std::atof(v);
        else if (std::strcmp(a, "-without") == 0) {
            if (!read_groups(v, &o.without)) {
                std::fprintf(stderr, "Unknown group in %s\n", v);
                return 1;
            }
        } else {
            std::fprintf(stderr, "Unknown option %s\n", a);
            return 1;
        }
    }
    if (o.data == nullptr || (argc % 2) == 0 || o.adam.batch == 0) {
        std::fprintf(stderr,
                     "usage: ketril_tune -data FILE [-out HEADER] [-label TEXT] [-held 0.1] "
                     "[-epochs N] [-rate R] [-batch N] [-patience N] [-limit N] [-seed S]\n");
        return 1;
    }
    init_hash_keys();
    const auto t0 = std::chrono::steady_clock::now();
    FitSet train, held;
    long n = 0;
    if (!read_data(o, &train, &held, &n)) return 1;
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%ld positions: %zu to fit, %zu held out (%.1f s to read)\n", n,
                fit_positions(train), fit_positions(held),
                std::chrono::duration<double>(t1 - t0).count());

    // the weights of the header this program was built with, printed beside
    // the new ones; the fit itself always starts from the hand-set values
    // (the engine's material values and a tempo, every other weight 0), so
    // that the same data gives the same weights from any checkout
    std::vector<double> old_w(2 * strong_feature_count), start(2 * strong_feature_count, 0.0);
    for (int f = 0; f < strong_feature_count; ++f) {
        old_w[2 * f] = strong_weights[f][0];
        old_w[2 * f + 1] = strong_weights[f][1];
    }
    static const int material[5] = {100, 660, 325, 500, 900};
    for (int kind = 0; kind < 5; ++kind)
        start[2 * (sf_material + kind)] = start[2 * (sf_material + kind) + 1] = material[kind];
    start[2 * sf_tempo] = start[2 * sf_tempo + 1] = 10;
    // the groups left out start and stay at 0, as the engine weighs them
    o.adam.fixed.assign(2 * strong_feature_count, false);
    for (int f = 0; f < strong_feature_count; ++f)
        if (strong_feature_in_groups(f, o.without)) {
            start[2 * f] = start[2 * f + 1] = 0;
            o.adam.fixed[2 * f] = o.adam.fixed[2 * f + 1] = true;
        }
    const double k = fit_k(train, start, 1e-4, 0.1);
    const double held_before = fit_loss(held, start, k);
    // the header as the engine weighs it: its rejected groups count 0
    std::vector<double> engine_w = old_w;
    for (int f = 0; f < strong_feature_count; ++f)
        if (strong_feature_in_groups(f, strong_rejected_groups))
            engine_w[2 * f] = engine_w[2 * f + 1] = 0;
    std::printf("K = %.6f per centipawn; loss of the starting weights: train %.6f, held-out %.6f; "
                "of the header's: held-out %.6f (%.6f as the engine weighs it)\n",
                k, fit_loss(train, start, k), held_before, fit_loss(held, old_w, k),
                fit_loss(held, engine_w, k));

    if (o.fix_material) {
        // the scale of the values stays the engine's (a pawn 100): the search's
        // margins are counted in it
        for (int kind = 0; kind < 5; ++kind)
            o.adam.fixed[2 * (sf_material + kind)] = o.adam.fixed[2 * (sf_material + kind) + 1] =
                true;
    }
    std::vector<EpochLoss> losses;
    const std::vector<double> w = fit_adam(train, held, start, k, o.adam, &losses, print_epoch);
    const double held_after = fit_loss(held, w, k);
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("held-out loss %.6f -> %.6f; %.1f s in all\n\n", held_before, held_after,
                std::chrono::duration<double>(t2 - t0).count());
    if (!(held_after < held_before)) {
        std::fprintf(stderr, "The fit found nothing better than the starting weights\n");
        return 2;
    }

    std::printf("%-24s %9s %9s   %9s %9s\n", "feature", "old mg", "old eg", "new mg", "new eg");
    for (int f = 0; f < strong_feature_count; ++f)
        std::printf("%-24s %9.0f %9.0f   %9.1f %9.1f\n", feature_name(f).c_str(), old_w[2 * f],
                    old_w[2 * f + 1], w[2 * f], w[2 * f + 1]);
    static const char *pieces[5] = {"pawn", "nightrider", "bishop", "rook", "queen"};
    std::printf("\npiece values (material + mean square table): midgame, endgame\n");
    std::string values;
    for (int kind = 0; kind < 5; ++kind) {
        double mg = 0, eg = 0;
        piece_value(w, kind, &mg, &eg);
        std::printf("  %-10s %6.0f %6.0f\n", pieces[kind], mg, eg);
        char text[96];
        std::snprintf(text, sizeof text, "//   %-10s %5ld %5ld\n", pieces[kind], std::lround(mg),
                      std::lround(eg));
        values += text;
    }

    if (o.out != nullptr) {
        char text[2048];
        std::snprintf(text, sizeof text,
                      "// Data: %s%s%s, %ld positions (%zu fitted, %zu held out).\n"
                      "// K = %.6f; held-out loss %.6f before, %.6f after.\n"
                      "// Command: %s\n"
                      "// Piece values (material + mean square table), midgame and endgame:\n",
                      o.data, o.label ? ", " : "", o.label ? o.label : "", n, fit_positions(train),
                      fit_positions(held), k, held_before, held_after, command.c_str());
        if (!write_header(o.out, w, std::string(text) + values)) {
            std::fprintf(stderr, "Cannot write %s\n", o.out);
            return 1;
        }
        std::printf("\nwrote %s\n", o.out);
    }
    return 0;
}
