// The engine's options: one table that both the handshake and the "option"
// command read, so that a new option is one row.
#include "driver/options.h"

#include <cstdio>
#include <cstring>

#include "book/probe.h"
#include "driver/input.h"
#include "search/hash.h"
#include "search/shared.h"
#include "search/tables.h"

// The searches, by SearchChoice.
const char *const search_words[] = {"design", "strong", nullptr};

// A row's kind decides which fields must be set, and the code below dereferences them without a
// test: a check needs flag, a button needs press, a combo needs choice and words. Rows that leave
// out the last two fields get nullptr from the struct's defaults.
const EngineOption engine_options[] = {
    {"Book", option_check, &use_book, nullptr},
    {"Clear Hash", option_button, nullptr, clear_hash_table},
    {"Tables", option_check, &tables_enabled, look_for_tables},
    {"Search", option_combo, nullptr, nullptr, &search_choice, search_words},
};
const int engine_option_count = sizeof engine_options / sizeof engine_options[0];

namespace {
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the first length characters of text are the name, ignoring case.
bool names_option(const char *text, size_t length, const char *name) {
    // The length test comes first because text is usually a slice of a longer line with no
    // terminator at length; once the lengths agree, the loop stays inside both strings.
    if (std::strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (lower(text[i]) != lower(name[i])) return false;
    return true;
}
} // namespace

// With search_choice at 1 the combo row comes out as: feature option="Search -combo design ///
// *strong".
void print_option_features() {
    for (const EngineOption &option : engine_options) {
        if (option.kind == option_check) {
            printf("feature option=\"%s -check %d\"\n", option.name, *option.flag ? 1 : 0);
        } else if (option.kind == option_combo) {
            // the words, the current one marked with a star
            printf("feature option=\"%s -combo", option.name);
            for (int w = 0; option.words[w] != nullptr; ++w)
                printf("%s %s%s", w == 0 ? "" : " ///", w == *option.choice ? "*" : "",
                       option.words[w]);
            printf("\"\n");
        } else {
            printf("feature option=\"%s -button\"\n", option.name);
        }
    }
}

// The line must start with "option", since that many characters are skipped unchecked. In "option
// Search = strong" the name is cut at the first equals sign and trimmed to "Search".
void set_engine_option(const char *line) {
    const char *name = line + std::strlen("option");
    while (*name == ' ')
        ++name;
    const char *equals = std::strchr(name, '=');
    size_t length = equals != nullptr ? static_cast<size_t>(equals - name) : std::strlen(name);
    while (length > 0 && name[length - 1] == ' ')
        --length;
    for (const EngineOption &option : engine_options) {
        if (!names_option(name, length, option.name)) continue;
        // A button ignores any value, so "option Clear Hash=1" presses it too.
        if (option.kind == option_button) {
            option.press();
        } else if (option.kind == option_combo) {
            if (equals == nullptr) return;
            const char *word = equals + 1;
            while (*word == ' ')
                ++word;
            size_t word_length = std::strlen(word);
            // The word may still carry its line ending, which would make the length comparison
            // fail.
            while (word_length > 0 &&
                   (word[word_length - 1] == ' ' || word[word_length - 1] == '\n' ||
                    word[word_length - 1] == '\r'))
                --word_length;
            // A word that matches nothing leaves the choice as it was.
            for (int w = 0; option.words[w] != nullptr; ++w)
                if (names_option(word, word_length, option.words[w])) *option.choice = w;
        } else if (equals != nullptr) {
            int64_t value = 0;
            if (read_decimal(equals + 1, &value) != nullptr) {
                *option.flag = value != 0;
                // Runs after the flag is stored, so that look_for_tables sees the new setting.
                if (option.press != nullptr) option.press();
            }
        }
        return;
    }
}
