# The two commands a new user types: `make run` and `make test`.
BUILD     ?= build
ASAN_BUILD ?= build-asan
GENERATOR := -G Ninja
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

# Where `make install` puts the programs and their manual pages; DESTDIR
# is put in front of every path (for packages and tests).
PREFIX    ?= /usr/local
# The programs users run, as built (target: file in the build folder).
INSTALL_TARGETS  := PIVARA promo_program doordemo example_events
INSTALL_PROGRAMS := editor/PIVARA promo/promo doordemo/doordemo
MAN_PAGES        := man/pivara.1 man/promo.1 man/doordemo.1
# PIVARA is also `pivara`, the name its page has and Linux users type.
INSTALL_LINKS    := pivara=PIVARA
# The sample event file, to PREFIX/share/pivara/examples (as built).
INSTALL_EXAMPLES := examples/PIVARA.DAT

.PHONY: format-check run test build setup asan-test shuffle-test bench clean install uninstall fuzz crash-test other-builds soak

setup:
	@bash scripts/setup

# Our own builds stop at a warning (PIVARA_WERROR); a plain cmake build
# does not, so that other compilers and flags still build the tree.
WERROR := -DPIVARA_WERROR=ON

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what the editor needs, not the tests.
run: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target PIVARA example_events
	@bash scripts/run-main $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test program once in one process, its tests shuffled with a fixed
# seed (SHUFFLE_SEED), so that state one test leaves for the next shows.
shuffle-test: build
	@bash scripts/shuffled-tests $(BUILD)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test: setup
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DPIVARA_SANITIZE=ON $(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every C++ file of the tree as .clang-format lays it out (clang-format 14,
# Debian's); hand-laid tables stand between clang-format off and on.
format-check: setup
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The whole tree as a packager builds it (Release, GCC) and with clang,
# both stopping at a warning, so that neither can break unseen.
RELEASE_BUILD ?= build-release
CLANG_BUILD   ?= build-clang
other-builds: setup
	cmake -S . -B $(RELEASE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(WERROR)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cmake -S . -B $(CLANG_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The fuzz programs (clang, libFuzzer, AddressSanitizer and UBSan), each run
# for FUZZ_SECONDS; FUZZ_TARGETS picks some of them. What breaks one is kept
# in fuzz/regressions/, which `make test` replays. FUZZ_JOBS=n runs n
# processes per target.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_JOBS    ?= 1
FUZZ_FLAGS   := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVARA_FUZZ=ON $(WERROR) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_C_FLAGS=$(FUZZ_FLAGS)" "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# SIGKILL at CRASH_KILLS random moments of a deletion of a record of a file
# of 100,000 records; every time the event file must be the old or the new.
# Then as many runs of the deletion beside --import-text on the same file,
# one of the two killed: the file whole, and as the one that succeeded left it.
CRASH_KILLS ?= 200
crash-test: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target PIVARA
	@bash scripts/crash-test $(BUILD)/editor/PIVARA $(CRASH_KILLS)

# A day of a BBS in one run, SOAK_SECONDS long: callers of every kind call
# doordemo through systemd-socket-activate on a shared log and on logs of
# their own, while a PIVARA in a terminal deletes, inserts and imports
# beside an export in a loop and a program that appends records. It checks
# every line, drop file and record at the end and stops at the first loss.
SOAK_SECONDS ?= 60
soak: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target soak PIVARA doordemo
	$(BUILD)/tests/soak/soak $(SOAK_SECONDS) $(BUILD)/editor/PIVARA $(BUILD)/doordemo/doordemo examples/door

bench: build
	@bash scripts/run-bench $(BUILD)

# The folders an install had to make go again with the uninstall, once
# they are empty (scripts/install-files).
install: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	@bash scripts/install-files install "$(DESTDIR)" "$(PREFIX)" $(addprefix $(BUILD)/,$(INSTALL_PROGRAMS)) -- $(MAN_PAGES) -- $(INSTALL_LINKS) -- $(addprefix $(BUILD)/,$(INSTALL_EXAMPLES))

uninstall:
	@bash scripts/install-files uninstall "$(DESTDIR)" "$(PREFIX)" $(INSTALL_PROGRAMS) -- $(MAN_PAGES) -- $(INSTALL_LINKS) -- $(INSTALL_EXAMPLES)

# The user's event file lives outside the build folder (scripts/run-main);
# one an older `make run` left in it is kept there first.
clean:
	@bash scripts/run-main $(BUILD) --keep
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD)
