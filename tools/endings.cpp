// ketril_endings: which endings of few men the games of PGN files reach, to
// choose the endgame tables worth building.
//
//   ketril_endings [-men n] [-tables] file.pgn ...
//
// Each game is replayed from the start position (the gauntlet's and the
// match's games have no set-up tags); after every move the material on the
// board is named as the tables name it ("KRPvKN": a side with the only pawn,
// else the stronger side, first). An ending counts once for each game that
// reaches it, whatever it held there and for how long; the columns are:
// games that reached it, games that ended in it (their last position),
// draws that ended in it and of those the fifty-move draws, the plies the
// games spent in it, and whether a table of the tables' list holds it.
// Every ending of 4 to n men (default 5) is counted, the longest list first.
//
// With -tables the endgame tables of the working directory are probed after
// every move, and each drawn game whose player KetrilNR (by the White and
// Black tags) reached a position the tables hold is listed with the best
// verdict for KetrilNR it reached: won, drawn with KetrilNR the stronger side
// (white in the table's colours, in a position that is not dead: the side
// that can still go wrong is the opponent), drawn otherwise, or lost.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "book/pgn.h"
#include "position/endings.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/position.h"
#include "position/san.h"
#include "tablebase/index.h"
#include "tablebase/tablebase.h"

namespace {

// The strength rank (queen 0 .. pawn 4) of a piece letter.
int rank_of_letter(char letter) {
    return static_cast<int>(std::strchr("QRBNP", letter) - "QRBNP");
}

// The material on the board as the tables name it, and its number of men.
std::string material_name(int *men, int *stronger) {
    std::string side[2];
    int pawns[2] = {0, 0};
    *men = 2;
    for (int code = white_pawn; code <= black_bishop; ++code) {
        if (code == white_king || code == black_king) continue;
        int count = __builtin_popcountll(piece_sets[code]);
        *men += count;
        side[code & 1].append(count, tb_piece_letter(code));
        if (white_kind(code) == white_pawn) pawns[code & 1] += count;
    }
    for (std::string &s : side)
        std::sort(s.begin(), s.end(),
                  [](char a, char b) { return rank_of_letter(a) < rank_of_letter(b); });
    bool swap_sides;
    if (pawns[white] + pawns[black] == 1) {
        swap_sides = pawns[black] == 1; // the side with the pawn first, as a table holds it
    } else if (side[white].size() != side[black].size()) {
        swap_sides = side[black].size() > side[white].size();
    } else {
        swap_sides = false;
        for (size_t i = 0; i < side[white].size(); ++i)
            if (side[white][i] != side[black][i]) {
                swap_sides = rank_of_letter(side[black][i]) < rank_of_letter(side[white][i]);
                break;
            }
    }
    if (swap_sides) std::swap(side[white], side[black]);
    *stronger = side[white] == side[black] ? -1 : swap_sides ? black : white;
    return "K" + side[white] + "vK" + side[black];
}

struct Count {
    int reached = 0;
    int ended = 0;
    int drawn = 0;
    int fifty = 0;
    long plies = 0;
};

struct Game {
    std::set<std::string> reached;
    std::map<std::string, long> plies;
    std::string last; // the ending of the last position, if it has few enough men
    bool playing = true;
    // by colour, the best table verdict reached: 3 won, 2 drawn as the
    // stronger side, 1 drawn, 0 lost, -1 none; its ending and ply
    int best[2] = {-1, -1};
    std::string best_ending[2];
    int best_ply[2] = {0, 0};
    int ply = 0;
};

std::map<std::string, Count> counts;
int games = 0, most_men = 5;
bool probe_tables = false;
// drawn games by the last table verdict, from KetrilNR's side
int drawn_won = 0, drawn_with_chances = 0, drawn_drawn = 0, drawn_lost = 0;

void finish_game(Game *game, const std::string &result, const std::string &termination, int ketril,
                 int round) {
    if (probe_tables && result == "1/2-1/2" && ketril >= 0 && game->best[ketril] >= 0) {
        static const char *const words[4] = {"lost", "drawn", "drawn, KetrilNR the stronger side",
                                             "won"};
        int *tallies[4] = {&drawn_lost, &drawn_drawn, &drawn_with_chances, &drawn_won};
        int best = game->best[ketril];
        ++*tallies[best];
        std::printf("round %d: %s (%s) at ply %d of %d, %s\n", round, words[best],
                    game->best_ending[ketril].c_str(), game->best_ply[ketril], game->ply,
                    termination.c_str());
    }
    if (game->reached.empty() && game->last.empty()) return;
    for (const std::string &name : game->reached) {
        Count &c = counts[name];
        ++c.reached;
        c.plies += game->plies[name];
    }
    if (!game->last.empty()) {
        Count &c = counts[game->last];
        ++c.ended;
        if (result == "1/2-1/2") {
            ++c.drawn;
            if (termination == "fifty-move rule") ++c.fifty;
        }
    }
}

void play(Game *game, const char *san) {
    if (!game->playing) return;
    Move move = parse_san(san);
    if (move.from == 0) {
        game->playing = false;
        return;
    }
    make_game_move(move);
    ++game->ply;
    int men, stronger;
    std::string name = material_name(&men, &stronger);
    int dtm = 0;
    if (probe_tables && tablebase_probe(&dtm)) {
        for (int colour = black; colour <= white; ++colour) {
            int rank = 1;
            if (dtm != 0)
                rank = (dtm > 0) == (side_to_move == colour) ? 3 : 0;
            else if (stronger == colour && !is_dead_position())
                rank = 2;
            if (rank <= game->best[colour]) continue;
            game->best[colour] = rank;
            game->best_ending[colour] = name;
            game->best_ply[colour] = game->ply;
        }
    }
    game->last.clear();
    if (men < 4 || men > most_men) return;
    game->reached.insert(name);
    ++game->plies[name];
    game->last = name;
}

// The value of a tag line's token pair: [Result "1-0"] gives 1-0.
std::string tag_value(PgnReader *reader, const PgnToken &first) {
    std::string text = first.text;
    PgnToken token;
    while (text.find(']') == std::string::npos && next_pgn_token(reader, &token))
        text += std::string(" ") + token.text;
    size_t open = text.find('"'), close = text.rfind('"');
    if (open == std::string::npos || close <= open) return "";
    return text.substr(open + 1, close - open - 1);
}

void read_file(const char *path) {
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "Couldn't open %s\n", path);
        std::exit(1);
    }
    static PgnReader reader;
    start_pgn_reader(&reader, file);
    PgnToken token;
    Game game;
    std::string result, termination, white_name, black_name;
    int round = 0;
    bool in_moves = false, any = false;
    auto ketril = [&]() {
        if (white_name.find("KetrilNR") != std::string::npos) return white;
        return black_name.find("KetrilNR") != std::string::npos ? black : -1;
    };
    while (next_pgn_token(&reader, &token)) {
        if (token.text[0] == '[') {
            if (in_moves || !any) {
                if (any) finish_game(&game, result, termination, ketril(), round);
                new_game();
                game = Game{};
                result.clear(), termination.clear();
                in_moves = false;
                any = true;
                ++games;
            }
            std::string tag = token.text + 1;
            PgnToken rest;
            if (!next_pgn_token(&reader, &rest)) break;
            std::string value = tag_value(&reader, rest);
            if (tag == "Result") result = value;
            if (tag == "Termination") termination = value;
            if (tag == "White") white_name = value;
            if (tag == "Black") black_name = value;
            if (tag == "Round") round = std::atoi(value.c_str());
            if (tag == "FEN" || tag == "SetUp") game.playing = false;
            continue;
        }
        in_moves = true;
        const char *text = token.text;
        while (*text >= '0' && *text <= '9')
            ++text;
        while (*text == '.')
            ++text;
        if (*text != '\0' && looks_like_san(text)) play(&game, text);
    }
    if (any) finish_game(&game, result, termination, ketril(), round);
    std::fclose(file);
}

// Whether a table holds the ending: built by default, only when named, or none.
const char *table_word(const std::string &name) {
    int number = tb_layout_by_name(name.c_str());
    if (number < 0) return "no";
    return tb_layouts[number].optional ? "optional" : "yes";
}

} // namespace

int main(int argc, char **argv) {
    init_hash_keys();
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-tables") == 0) {
            probe_tables = true;
            tablebase_init();
            continue;
        }
        if (std::strcmp(argv[i], "-men") == 0 && i + 1 < argc) {
            most_men = std::atoi(argv[++i]);
            continue;
        }
        read_file(argv[i]);
        ++files;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: ketril_endings [-men n] file.pgn ...\n");
        return 2;
    }
    if (probe_tables)
        std::printf("drawn games by the best table verdict for KetrilNR: won %d, drawn as the "
                    "stronger side %d, drawn %d, lost %d\n",
                    drawn_won, drawn_with_chances, drawn_drawn, drawn_lost);
    std::vector<std::pair<std::string, Count>> rows(counts.begin(), counts.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.second.reached > b.second.reached;
    });
    std::printf("%d games\n%-12s %7s %7s %7s %7s %8s %s\n", games, "ending", "reached", "ended",
                "drawn", "fifty", "plies", "table");
    for (const auto &[name, c] : rows)
        std::printf("%-12s %7d %7d %7d %7d %8ld %s\n", name.c_str(), c.reached, c.ended, c.drawn,
                    c.fifty, c.plies, table_word(name));
    return 0;
}
