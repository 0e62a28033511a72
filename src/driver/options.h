// The engine's options as a front end shows them: the "feature option=..."
// lines of the handshake and the "option NAME[=VALUE]" commands.
#pragma once

// What kind of control the front end shows for an option.
enum OptionKind : int {
    option_check = 0,  // a check box: "option NAME=0" or "=1" sets a flag
    option_button = 1, // a button: "option NAME" runs an action
    option_combo = 2,  // a list of words: "option NAME=WORD" picks one by its index
};

// One option: a row of engine_options.
struct EngineOption {
    const char *name;                   // as the front end shows it and sends it back
    OptionKind kind;                    // its control
    bool *flag;                         // option_check: the flag it sets
    void (*press)();                    // option_button: what it does; option_check: run after a
                                        // new value is set (nullptr: nothing)
    int *choice = nullptr;              // option_combo: the index of the word chosen
    const char *const *words = nullptr; // option_combo: its words, ended by nullptr
};

extern const EngineOption engine_options[]; // every option, in the order shown
extern const int engine_option_count;       // rows of engine_options

// Writes one "feature option=..." line per option, with its current value.
void print_option_features();
// "option NAME[=VALUE]": sets a check option from its value (0 off, any
// other number on; then its press, if any), a combo option from one of its
// words, or presses a button; names and words are compared without regard
// to case. Lines naming no option, and check options without a number, are
// ignored.
void set_engine_option(const char *line);
