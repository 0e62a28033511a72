// Replays the games of a PGN file on the library's own board, under nightrider
// rules, and prints what it found, for the integration tests:
//   game <n>
//   move <coordinate text>       one line for every move, in order
//   final <FEN piece placement>  the position the game ended in
//   illegal <ply> <SAN>          and exit status 1, at the first move that is
//                                not a legal move of its position
// A game with a FEN tag starts from that position (its castling field takes
// away the rights it does not name; the en-passant field is honoured).
// Usage: ketril_pgn_check <file.pgn>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/san.h"
#include "support/setup.h"

namespace {

struct Game {
    std::string fen;
    std::vector<std::string> tokens;
};

// The games: the FEN tag and the movetext tokens without comments, move
// numbers, annotations and the result.
std::vector<Game> read_games(std::istream &in) {
    std::vector<Game> games;
    std::string line, text;
    bool in_moves = false;
    Game game;
    auto finish = [&] {
        std::string clean;
        int depth = 0;
        for (char c : text) {
            if (c == '{') ++depth;
            if (depth == 0) clean += c;
            if (c == '}' && depth > 0) --depth;
        }
        size_t at = 0;
        while (at < clean.size()) {
            size_t end = clean.find_first_of(" \t\r\n", at);
            if (end == std::string::npos) end = clean.size();
            std::string token = clean.substr(at, end - at);
            at = end + 1;
            if (token.empty() || token[0] == '$') continue;
            if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") continue;
            size_t dots = token.find_last_of('.');
            if (dots != std::string::npos) token = token.substr(dots + 1);
            if (!token.empty()) game.tokens.push_back(token);
        }
        games.push_back(game);
        game = Game{};
        text.clear();
        in_moves = false;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            if (in_moves) finish();
            const char tag[] = "[FEN \"";
            if (line.rfind(tag, 0) == 0)
                game.fen = line.substr(sizeof tag - 1, line.rfind('"') - (sizeof tag - 1));
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        in_moves = true;
        text += line + "\n";
    }
    if (in_moves) finish();
    return games;
}

// Sets up a FEN position; false when it cannot be read.
bool set_up_fen(const std::string &fen) {
    char placement[100] = "", side[4] = "", castling[8] = "", ep[4] = "";
    if (std::sscanf(fen.c_str(), "%99s %3s %7s %3s", placement, side, castling, ep) < 3)
        return false;
    if (!set_position(placement, side[0] == 'b' ? black : white)) return false;
    // the rights the field does not name are gone
    if (std::strchr(castling, 'K') == nullptr) mark_moved({h1});
    if (std::strchr(castling, 'Q') == nullptr) mark_moved({a1});
    if (std::strchr(castling, 'k') == nullptr) mark_moved({h8});
    if (std::strchr(castling, 'q') == nullptr) mark_moved({a8});
    if (ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8') {
        ep_square = square_of(ep[0] - 'a', ep[1] - '1');
        refresh_key();
    }
    return true;
}

std::string placement_text() {
    static const char letters[] = " PpNnKkRrQqBb";
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = board[square_of(file, rank)];
            if (code == empty) {
                ++gap;
                continue;
            }
            if (gap > 0) text += static_cast<char>('0' + gap);
            gap = 0;
            text += letters[code];
        }
        if (gap > 0) text += static_cast<char>('0' + gap);
        if (rank > 0) text += '/';
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.pgn>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    init_hash_keys();
    int number = 0;
    for (const Game &game : read_games(in)) {
        std::printf("game %d\n", ++number);
        if (game.fen.empty()) {
            new_game();
        } else if (!set_up_fen(game.fen)) {
            std::printf("illegal 0 FEN:%s\n", game.fen.c_str());
            return 1;
        }
        int plies = 0;
        for (const std::string &san : game.tokens) {
            ++plies;
            const Move move = parse_san(san.c_str());
            if (move.from == 0) {
                std::printf("illegal %d %s\n", plies, san.c_str());
                return 1;
            }
            char text[8];
            move_to_text(text, move);
            std::printf("move %s\n", text);
            make_game_move(move);
        }
        std::printf("final %s\n", placement_text().c_str());
    }
    return 0;
}
