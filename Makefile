# KetrilNR: the two commands that do everything are `make run` and `make test`.
# ARCH: the instruction level the program is built for. Empty (the default)
# is portable x86-64; native, x86-64-v2, x86-64-v3 and x86-64-v4 are the
# others, each in a build directory of its own (build-native, ...).
# PROFILE=1: every target below works on the profile-guided build
# (make profile-build) instead of the quick one.
ARCH         ?=
ARCH_SUFFIX  := $(if $(ARCH),-$(ARCH))
PGO_DIR      ?= build-pgo$(ARCH_SUFFIX)
ifeq ($(PROFILE),1)
BUILD_DIR    ?= $(PGO_DIR)
else
BUILD_DIR    ?= build$(ARCH_SUFFIX)
endif
SANITIZE_DIR ?= build-sanitize
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX       ?= /usr/local
DESTDIR      ?=

.PHONY: all build tune-data tune profile-build run test test-sanitize bench book tablebases deps clean fuzz soak valgrind install match format format-check gauntlet windows windows-dist test-windows test-windows-steps test-windows-unit test-windows-integration

all: build

deps:
	@./scripts/install-deps

$(BUILD_DIR)/Makefile: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKETRIL_ARCH=$(ARCH)

ifeq ($(PROFILE),1)
build: profile-build
else
build: $(BUILD_DIR)/Makefile
	cmake --build $(BUILD_DIR) -j $(JOBS)
endif

# The profile-guided build, from scratch every time, in $(PGO_DIR): the
# engine instrumented, its training run (bench/training/train.cpp: the bench
# positions at their depths, perft, a self-play game; then a book built from
# the shipped games by the program's -mbook mode), the Release build again
# with the counts and link-time optimisation, and on it the perft rows and
# the search signature. About a minute on four cores (JOBS=4).
PGO_CONFIG = -DCMAKE_BUILD_TYPE=Release -DKETRIL_ARCH=$(ARCH) -DKETRIL_BUILD_TESTS=ON -DKETRIL_BUILD_BENCH=ON
profile-build: | deps
	cmake -S . -B $(PGO_DIR) $(PGO_CONFIG) -DKETRIL_PROFILE=generate -DKETRIL_LTO=OFF
	find $(PGO_DIR) -name '*.gcda' -delete
	cmake --build $(PGO_DIR) -j $(JOBS) --target ketril ketril_train
	rm -rf $(PGO_DIR)/training && mkdir -p $(PGO_DIR)/training
	cd $(PGO_DIR)/training && ../bench/ketril_train && ../ketril -mbook $(CURDIR)/data/selfplay.pgn
	cmake -S . -B $(PGO_DIR) $(PGO_CONFIG) -DKETRIL_PROFILE=use -DKETRIL_LTO=ON
	cmake --build $(PGO_DIR) -j $(JOBS)
	cd $(PGO_DIR) && ctest -j $(JOBS) --output-on-failure -R '^(Perft|PerftSlow|Signature)\.'

# The engine looks for its book ketril.obk in the folder it is started in:
# `make run` starts it in the build directory, after building the book there
# when it is missing or older than the games or the program.
run: build
	@$(MAKE) --no-print-directory $(BUILD_DIR)/ketril.obk
	cd $(BUILD_DIR) && ./ketril

$(BUILD_DIR)/ketril:
	$(MAKE) build

$(BUILD_DIR)/ketril.obk: $(CURDIR)/data/selfplay.pgn $(BUILD_DIR)/ketril
	cd $(BUILD_DIR) && ./ketril -mbook $(CURDIR)/data/selfplay.pgn

test: build
	cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

# The unit tests once more in the checked build: AddressSanitizer,
# UndefinedBehaviorSanitizer and every assertion on. The XBoard match under a
# fixed time a move is left to the Release build: a sanitized engine is several
# times slower to reach its next time check, and XBoard flags a move that comes
# later than the second it allows.
SANITIZE_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRIL_SANITIZE=ON -DKETRIL_CHECKED=ON -DKETRIL_BUILD_BENCH=OFF
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(SANITIZE_CONFIG)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest -j $(JOBS) --output-on-failure -E '^Cli|Slow|XboardMatchTimePerMove'

# Every benchmark; fails when one fails, as bench_search does when the search
# signature differs from the one stored in tests/data/signature.txt.
bench: build
	@status=0; for b in $(BUILD_DIR)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; "$$b" || status=1; \
	done; exit $$status

# The opening book ketril.obk, built from the shipped self-play games with
# the default maximum ply (20) into the build directory.
book: $(BUILD_DIR)/Makefile
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ketril
	cd $(BUILD_DIR) && ./ketril -mbook $(CURDIR)/data/selfplay.pgn

# The endgame tables (*.ktb) into the build directory, where `make run`
# starts the engine: every ending of three and four men (pawnless, and with
# one pawn), built by retrograde analysis and checked position by position.
# TABLEBASE_MEN=5 adds the five-man table KNNvKR; TABLEBASE_ENDINGS names
# larger five-man endings to add (README: which, and what each costs), e.g.
# TABLEBASE_ENDINGS="KRBvKN KRNvKN", with the ones they lead into. They are
# built again only when the generator changed or a table is missing
# (tablebases.stamp records the last complete run).
TABLEBASE_MEN     ?= 4
TABLEBASE_ENDINGS ?=
TABLEBASE_JOBS    ?= $(JOBS)
tablebases: $(BUILD_DIR)/Makefile
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ketril_tbgen
	@cd $(BUILD_DIR) && if [ -f tablebases.stamp ] && [ tablebases.stamp -nt ketril_tbgen ] \
	    && [ "$$(cat tablebases.stamp)" = "$(TABLEBASE_MEN) $(TABLEBASE_ENDINGS)" ] \
	    && [ "$$(ls *.ktb 2>/dev/null | wc -l)" -ge "$$(./ketril_tbgen -count $(TABLEBASE_MEN))" ] \
	    && [ -z "$$(for e in $(TABLEBASE_ENDINGS); do [ -f $$e.ktb ] || echo $$e; done)" ]; then \
	  echo "The tables in $(BUILD_DIR) are up to date."; \
	else \
	  rm -f tablebases.stamp && ./ketril_tbgen -j $(TABLEBASE_JOBS) -men $(TABLEBASE_MEN) $(TABLEBASE_ENDINGS) \
	    && echo "$(TABLEBASE_MEN) $(TABLEBASE_ENDINGS)" > tablebases.stamp; \
	fi

# Robustness. make fuzz: every fuzz target (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, built by clang) for FUZZ_SECONDS seconds, all at
# once, FUZZ_WORKERS processes each. make soak: SOAK_GAMES self-play games
# through the referee with the sanitizer build. make valgrind: memcheck of one
# book build and one full game.
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
SOAK_GAMES   ?= 200
SOAK_WORKERS ?= $(JOBS)
VALGRIND_DIR ?= build-valgrind

fuzz:
	@./scripts/install-deps clang libclang-rt-14-dev
	cmake -S tests/fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	tests/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

soak: deps
	cmake -S . -B $(SANITIZE_DIR) $(SANITIZE_CONFIG)
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target ketril ketril_robustness_tests
	cd $(SANITIZE_DIR) && KETRIL_SOAK_GAMES=$(SOAK_GAMES) KETRIL_SOAK_WORKERS=$(SOAK_WORKERS) \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ./tests/ketril_robustness_tests --gtest_filter='*Soak.*'

valgrind: deps
	@./scripts/install-deps valgrind
	cmake -S . -B $(VALGRIND_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRIL_BUILD_BENCH=OFF
	cmake --build $(VALGRIND_DIR) -j $(JOBS) --target ketril ketril_robustness_tests
	tests/robustness/valgrind-check $(VALGRIND_DIR)

# The program, its manual page, the opening book, the endgame tables that
# `make tablebases` built (it takes minutes, so install does not start it)
# and the entry for XBoard's engine list, under $(DESTDIR)$(PREFIX): bin/, share/man/man6/,
# share/games/ketril/, share/games/plugins/xboard/.
install: build book
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# KetrilNR against Fairy-Max inside XBoard under a headless X server, both
# colours, with the score and an Elo estimate; games and logs in
# $(BUILD_DIR)/match. Needs ./scripts/install-deps xboard xvfb fairymax libnss-wrapper.
GAMES       ?= 40
MATCH_TC    ?= 1
MATCH_INC   ?= 0.5
MATCH_JOBS  ?= 2
match: build
	python3 tests/integration/xboard_match.py --ketril $(BUILD_DIR)/ketril --games $(GAMES) \
	  --matches $(MATCH_JOBS) --tc $(MATCH_TC) --inc $(MATCH_INC) --book data/selfplay.pgn \
	  --resign-score 1000 --out $(BUILD_DIR)/match --report

# KetrilNR against Fairy-Max without a front end: the runner keeps the clocks
# (a flag loses), plays every opening of tests/gauntlet/openings.txt with both
# colours, GAUNTLET_JOBS games at once (one core for each engine), and writes
# $(BUILD_DIR)/gauntlet/games.pgn and report.txt: score, Elo with its 95%
# interval, time and depth per move, draws from won positions.
# GAUNTLET_PONDER=1: both engines ponder (think on the other's time).
GAUNTLET_GAMES  ?= $(if $(GAUNTLET_SPRT),20000,200)
GAUNTLET_JOBS   ?= 6
GAUNTLET_TC     ?= 10
GAUNTLET_INC    ?= 0.1
GAUNTLET_KETRIL ?= $(BUILD_DIR)/ketril
GAUNTLET_OUT    ?= $(BUILD_DIR)/gauntlet
GAUNTLET_PONDER ?= 0
# KetrilNR's endgame tables: GAUNTLET_TABLES names a folder of table files,
# linked into each game's folder (empty: none); GAUNTLET_KETRIL_ARGS adds
# command-line words ("-tables off"); GAUNTLET_LABEL names it in the report.
GAUNTLET_TABLES      ?=
GAUNTLET_KETRIL_ARGS ?=
GAUNTLET_LABEL       ?= KetrilNR
# KetrilNR against KetrilNR: GAUNTLET_OPPONENT names the opponent's binary,
# GAUNTLET_OPPONENT_ARGS its words ("-search strong -strong-without lmr"),
# GAUNTLET_OPPONENT_LABEL its name in the report. Empty: Fairy-Max.
GAUNTLET_OPPONENT       ?=
GAUNTLET_OPPONENT_ARGS  ?=
GAUNTLET_OPPONENT_LABEL ?= $(if $(GAUNTLET_OPPONENT),$(strip $(notdir $(GAUNTLET_OPPONENT)) $(GAUNTLET_OPPONENT_ARGS)),Fairy-Max)
# GAUNTLET_SPRT="elo0=0 elo1=5 alpha=0.05 beta=0.05": play game pairs until
# the SPRT decides (GAUNTLET_GAMES, then 20000 by default, is the limit).
GAUNTLET_SPRT        ?=
GAUNTLET_CYCLE_PLIES ?= 2
gauntlet: build
	@$(if $(GAUNTLET_OPPONENT),true,./scripts/install-deps fairymax)
	$(BUILD_DIR)/tests/ketril_gauntlet --ketril $(GAUNTLET_KETRIL) \
	  $(if $(GAUNTLET_TABLES),--tables $(GAUNTLET_TABLES)) \
	  $(if $(GAUNTLET_KETRIL_ARGS),--ketril-args "$(GAUNTLET_KETRIL_ARGS)") --label "$(GAUNTLET_LABEL)" \
	  $(if $(GAUNTLET_OPPONENT),--opponent "$(GAUNTLET_OPPONENT)" --opponent-args "$(GAUNTLET_OPPONENT_ARGS)",\
	    --opponent "$$(command -v fairymax || echo /usr/games/fairymax)" \
	    --opponent-ini tests/integration/fairymax-nightrider.ini) \
	  --opponent-label "$(GAUNTLET_OPPONENT_LABEL)" \
	  $(if $(GAUNTLET_SPRT),--sprt "$(GAUNTLET_SPRT)" --cycle-plies $(GAUNTLET_CYCLE_PLIES)) \
	  --openings tests/gauntlet/openings.txt --games $(GAUNTLET_GAMES) --jobs $(GAUNTLET_JOBS) \
	  --tc $(GAUNTLET_TC) --inc $(GAUNTLET_INC) --ponder $(GAUNTLET_PONDER) --out $(GAUNTLET_OUT)

# Formatting is mechanical: .clang-format decides. make format rewrites the
# files that differ, make format-check (run by CI) lists them and fails.
format:
	@./scripts/install-deps clang-format
	./scripts/check-format --fix

format-check:
	@./scripts/install-deps clang-format
	./scripts/check-format

# Windows (x86-64), cross-built with Debian's mingw-w64 into $(WINDOWS_DIR):
# ketril.exe and the table generator ketril_tbgen.exe, linked statically, the
# tests' own launcher pipe_host.exe and bench/ketril_train.exe (the bench
# positions, perft and a self-play game, each count checked). make
# windows-dist packs ketril.exe and ketril_tbgen.exe with the book built from
# the shipped games and a text on running them (doc/windows.txt). TABLES=1
# also builds the three- and four-man tables (with the Linux generator: the
# files are the same on every system) into $(WINDOWS_DIR)/tables and packs
# them into a second zip, whose folder unpacks beside ketril.exe.
WINDOWS_DIR ?= build-windows
WINDOWS_TOOLCHAIN = $(CURDIR)/cmake/mingw-w64-x86_64.cmake
VERSION := $(shell sed -n 's/^project.KetrilNR VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WINDOWS_DIST = ketril-$(VERSION)-windows-x86_64
windows:
	@./scripts/install-deps g++-mingw-w64-x86-64
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  -DKETRIL_BUILD_TESTS=OFF -DKETRIL_BUILD_BENCH=ON
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

TABLES ?= 0
windows-dist: windows book
	@./scripts/install-deps zip
	rm -rf $(WINDOWS_DIR)/$(WINDOWS_DIST) $(WINDOWS_DIR)/$(WINDOWS_DIST).zip \
	  $(WINDOWS_DIR)/$(WINDOWS_DIST)-tables.zip
	mkdir -p $(WINDOWS_DIR)/$(WINDOWS_DIST)
	cp $(WINDOWS_DIR)/ketril.exe $(WINDOWS_DIR)/ketril_tbgen.exe $(BUILD_DIR)/ketril.obk \
	  $(WINDOWS_DIR)/$(WINDOWS_DIST)/
	sed 's/$$/\r/' doc/windows.txt > $(WINDOWS_DIR)/$(WINDOWS_DIST)/README.txt
	cd $(WINDOWS_DIR) && zip -q -r -X $(WINDOWS_DIST).zip $(WINDOWS_DIST)
	@echo "$(WINDOWS_DIR)/$(WINDOWS_DIST).zip"
ifeq ($(TABLES),1)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ketril_tbgen
	@mkdir -p $(WINDOWS_DIR)/tables
	@cd $(WINDOWS_DIR)/tables && if [ -f tables.stamp ] && [ tables.stamp -nt $(CURDIR)/$(BUILD_DIR)/ketril_tbgen ] \
	    && [ "$$(ls *.ktb 2>/dev/null | wc -l)" = "$$($(CURDIR)/$(BUILD_DIR)/ketril_tbgen -count 4)" ]; then \
	  echo "The tables in $(WINDOWS_DIR)/tables are up to date."; \
	else \
	  rm -f tables.stamp && $(CURDIR)/$(BUILD_DIR)/ketril_tbgen -j $(TABLEBASE_JOBS) -men 4 && touch tables.stamp; \
	fi
	rm -rf $(WINDOWS_DIR)/tables-zip && mkdir -p $(WINDOWS_DIR)/tables-zip/$(WINDOWS_DIST)
	cp $(WINDOWS_DIR)/tables/*.ktb $(WINDOWS_DIR)/tables-zip/$(WINDOWS_DIST)/
	cd $(WINDOWS_DIR)/tables-zip && zip -q -r -X ../$(WINDOWS_DIST)-tables.zip $(WINDOWS_DIST)
	rm -rf $(WINDOWS_DIR)/tables-zip
	@echo "$(WINDOWS_DIR)/$(WINDOWS_DIST)-tables.zip"
endif

# The black-box tests (label blackbox: every test that runs the real program)
# once more, against the Windows build under Wine: KETRIL_UNDER_TEST makes the
# Linux test programs start `wine pipe_host.exe ketril.exe` instead of ketril.
# pipe_host gives ketril.exe the pipes of Windows' own that WinBoard gives it
# (see tests/windows/pipe_host.cpp). Then the training run, and
# tests/windows/check-tbgen: ketril_tbgen.exe builds a small table, the same
# bytes as the Linux generator's, and ketril.exe plays from it. Every Wine
# step runs in one Wine session (tests/windows/wine-session): a home of the
# run's own in $(WINE_HOME), the Wine prefix $(WINE_PREFIX) made once before
# the tests run in parallel, and one persistent wineserver, whose output goes
# to a log and not into the first test's pipe (ctest would count the whole
# run as that test's time), stopped when the steps end.
WINE_PREFIX ?= $(CURDIR)/$(WINDOWS_DIR)/wine
WINE_HOME   ?= $(CURDIR)/$(WINDOWS_DIR)/home
WINE_ENV     = WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE_SESSION = $(WINE_ENV) tests/windows/wine-session $(WINE_HOME)
WINDOWS_UNDER_TEST = wine $(CURDIR)/$(WINDOWS_DIR)/tests/windows/pipe_host.exe $(CURDIR)/$(WINDOWS_DIR)/ketril.exe
test-windows: build windows
	@./scripts/install-deps wine wine64
	tests/windows/check-dlls $(WINDOWS_DIR)/ketril.exe $(WINDOWS_DIR)/ketril_tbgen.exe \
	  $(WINDOWS_DIR)/tests/windows/pipe_host.exe $(WINDOWS_DIR)/bench/ketril_train.exe
	$(WINE_SESSION) $(MAKE) --no-print-directory test-windows-steps

# Wine's own loader now and then fails an assertion of ld.so as a Windows
# program exits ("Inconsistency detected by ld.so: dl-fini.c"), after the
# test inside it has passed; a test run under Wine that fails is run once
# more, and fails only when it fails twice.
WINE_CTEST_REPEAT = --repeat until-pass:2

# The steps of test-windows, inside its Wine session.
test-windows-steps:
	cd $(BUILD_DIR) && KETRIL_UNDER_TEST="$(WINDOWS_UNDER_TEST)" \
	  ctest -j $(JOBS) -L blackbox --output-on-failure $(WINE_CTEST_REPEAT)
	cd $(WINDOWS_DIR) && timeout 600 wine bench/ketril_train.exe
	tests/windows/check-tbgen $(CURDIR)/$(BUILD_DIR) $(CURDIR)/$(WINDOWS_DIR)
	$(MAKE) --no-print-directory test-windows-unit
	$(MAKE) --no-print-directory test-windows-integration

# The in-process unit tests cross-built for Windows in $(WINDOWS_TEST_DIR)
# (GoogleTest from Debian's googletest sources, built by the same compiler)
# and run under Wine by ctest; perft rows and the search signature among them.
# The build runs Wine too: GoogleTest's discovery lists each test program's
# tests under it.
WINDOWS_TEST_DIR ?= build-windows-tests
test-windows-unit:
	@./scripts/install-deps g++-mingw-w64-x86-64 googletest wine wine64
	cmake -S . -B $(WINDOWS_TEST_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DKETRIL_BUILD_TESTS=ON -DKETRIL_BUILD_BENCH=OFF
	$(WINE_SESSION) sh -c 'cmake --build $(WINDOWS_TEST_DIR) -j $(JOBS) && \
	  cd $(WINDOWS_TEST_DIR) && ctest -j $(JOBS) --output-on-failure $(WINE_CTEST_REPEAT)'

# Where a person meets the Windows build, all four at once: the console
# session in a terminal (tmux, ketril.exe under wine directly: a console of
# its own), a person in XBoard and two match games against Fairy-Max (the
# engine behind pipe_host, as WinBoard starts it), and book builds cut short
# (Ctrl-C in the console, a full disk). Logs in $(WINDOWS_DIR)/integration.
test-windows-integration: build windows
	@./scripts/install-deps wine wine64 tmux xboard xvfb fairymax xdotool xclip libnss-wrapper
	$(WINE_SESSION) tests/integration/run-windows $(CURDIR)/$(BUILD_DIR) $(CURDIR)/$(WINDOWS_DIR)

# The strong evaluation's weights, fitted to our own games. make tune-data:
# TUNE_WORKERS self-play processes (ketril_tune_data, tools/tune_data.cpp)
# of the TUNE_SEARCH search (design or strong) play the gauntlet's openings
# with a few random moves after them, each move searched to TUNE_NODES
# nodes, until TUNE_GAMES games are played (or TUNE_MINUTES have passed, if
# not 0; TUNE_FIRST=F plays only games F..TUNE_GAMES-1, whose positions
# joined with those of a run of F games make the file of TUNE_GAMES), and
# write the quiet positions with each game's result to
# $(TUNE_DATA) (one "FEN result" line each, sorted). Each game depends only
# on its number and TUNE_SEED, so the same TUNE_GAMES, TUNE_NODES,
# TUNE_SEARCH and TUNE_SEED give the same file with any number of workers;
# the games are played without the endgame tables. The defaults are the
# settings of the shipped weights' data. make tune fits the
# weights to that file (ketril_tune, tools/tune.cpp) and writes
# src/eval/strong_weights.h; the groups TUNE_WITHOUT names stay at 0 in the
# fit (king: the pair, tempo and structure, which the engine weighs 0, are
# fitted with the rest, as the shipped weights were).
TUNE_WORKERS ?= 4
TUNE_NODES   ?= 10000
TUNE_GAMES   ?= 60000
TUNE_FIRST   ?= 0
TUNE_MINUTES ?= 0
TUNE_SEED    ?= 1
TUNE_SEARCH  ?= design
TUNE_DIR     ?= $(BUILD_DIR)/tune
TUNE_DATA    ?= $(TUNE_DIR)/positions.txt
TUNE_WITHOUT ?= king
TUNE_ARGS    ?=
# each worker's bound in seconds: its minutes and ten more, or six hours
TUNE_TIMEOUT := $(if $(filter 0,$(TUNE_MINUTES)),21600,$$(( $(TUNE_MINUTES) * 60 + 600 )))
tune-data: build
	mkdir -p $(TUNE_DIR)
	rm -f $(TUNE_DIR)/worker-*
	@pids=; for i in $$(seq 0 $$(($(TUNE_WORKERS) - 1))); do \
	  timeout $(TUNE_TIMEOUT) $(BUILD_DIR)/ketril_tune_data -worker $$i -workers $(TUNE_WORKERS) \
	    -games $(TUNE_GAMES) -first $(TUNE_FIRST) -minutes $(TUNE_MINUTES) -nodes $(TUNE_NODES) -seed $(TUNE_SEED) -search $(TUNE_SEARCH) \
	    -openings tests/gauntlet/openings.txt -out $(TUNE_DIR)/worker-$$i.txt > $(TUNE_DIR)/worker-$$i.log & \
	  pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	cat $(TUNE_DIR)/worker-*.log; exit $$status
	cat $(TUNE_DIR)/worker-*.txt | LC_ALL=C sort > $(TUNE_DATA)
	echo "make tune-data TUNE_SEARCH=$(TUNE_SEARCH) TUNE_NODES=$(TUNE_NODES) TUNE_GAMES=$(TUNE_GAMES) TUNE_SEED=$(TUNE_SEED)$(if $(filter 0,$(TUNE_FIRST)),, TUNE_FIRST=$(TUNE_FIRST))$(if $(filter 0,$(TUNE_MINUTES)),, TUNE_MINUTES=$(TUNE_MINUTES))" > $(TUNE_DATA).settings
	@echo "$$(wc -l < $(TUNE_DATA)) positions in $(TUNE_DATA)"

# The header names the settings that made the data (tune-data writes them
# beside it) unless TUNE_ARGS gives a -label of its own.
tune: build
	$(BUILD_DIR)/ketril_tune -data $(TUNE_DATA) -out src/eval/strong_weights.h \
	  -label "$$(cat $(TUNE_DATA).settings 2>/dev/null || echo settings not recorded)" \
	  -without $(TUNE_WITHOUT) $(TUNE_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(PGO_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR) $(WINDOWS_TEST_DIR)
