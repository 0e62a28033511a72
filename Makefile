# KetrilNR: the two commands that do everything are `make run` and `make test`.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX       ?= /usr/local
DESTDIR      ?=

.PHONY: all build run test test-sanitize bench book deps clean

all: build

deps:
	@./scripts/install-deps

$(BUILD_DIR)/Makefile: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/Makefile
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/ketril

test: build
	cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRIL_SANITIZE=ON -DKETRIL_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest -j $(JOBS) --output-on-failure -E '^Cli|Slow'

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The opening book ketril.obk, built from the shipped self-play games with
# the default maximum ply (20) into the build directory.
book: $(BUILD_DIR)/Makefile
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ketril
	cd $(BUILD_DIR) && ./ketril -mbook $(CURDIR)/data/selfplay.pgn

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
