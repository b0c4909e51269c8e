# make run: set up what is missing, build, and start the program.
# make test: set up what is missing (the test tools too), build, run every test.
BUILD_DIR := build
CMAKE_CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps test-deps page build test-build core-test run test format golden crashtest fuzz bench package clean

all: build

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh test

# The page's packages, installed again only when the lock file changed.
node_modules/.package-lock.json: package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

# Type-checks and builds the page into dist/, which the host compiles in.
page: node_modules/.package-lock.json
	npm run build --silent

# The program alone: no test libraries needed.
build: deps page
	$(CMAKE_CONFIGURE) -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR)

test-build: test-deps page
	$(CMAKE_CONFIGURE) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR)

# The GTK-free core with its tests: no GTK, WebKit, Node or built page.
core-test:
	@scripts/install-deps.sh core
	cmake -S . -B build-core -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVELLE_WITH_SHELL=OFF
	cmake --build build-core
	ctest --test-dir build-core --output-on-failure -j2

# Without a display, on a virtual one (see scripts/run.sh).
run: build
	scripts/run.sh

test: test-build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j2

# Rewrites every C++ and page file as its formatter would (`make test`
# checks that nothing is left to rewrite).
format: node_modules/.package-lock.json
	find src tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c' | xargs clang-format -i
	npm run format --silent

# Writes the golden screenshots anew (e2e/desktop/golden/), for a change of
# look that is meant: look at them before committing.
golden: test-build
	UPDATE_GOLDEN=1 QUORVELLE_E2E_BINARY=$(BUILD_DIR)/quorvelle-e2e scripts/with-desktop.sh node --test e2e/desktop/golden.test.mjs

# SIGKILL at 5,000 random moments of a save, with the counts; then the
# real program killed 100 times among command-line commands; every state a
# power cut could leave each writer in, counted; and the real program on a
# file system that forgets, the power cut 200 times (some 35 minutes: the
# queue grows to some 40,000 tasks).
crashtest: test-build
	$(BUILD_DIR)/tests/quorvelle_crash_test 5000
	QUORVELLE_KILLS=100 QUORVELLE_BINARY=$(BUILD_DIR)/quorvelle scripts/with-desktop.sh node --test e2e/durability/kill.test.mjs
	$(BUILD_DIR)/tests/quorvelle_tests --gtest_filter='PowerCut*' | grep -E '^power cuts|PASSED|FAILED'
	QUORVELLE_POWER_CUTS=200 QUORVELLE_BINARY=$(BUILD_DIR)/quorvelle QUORVELLE_FORGETFUL_FS=$(BUILD_DIR)/tests/quorvelle_forgetful_fs scripts/with-desktop.sh node --test e2e/durability/power-cut.test.mjs

# The state reader under libFuzzer with ASan and UBSan for FUZZ_SECONDS,
# from the corpus kept in tests/fuzz/corpus (new finds go to build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps.sh fuzz
	cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz
	mkdir -p build-fuzz/corpus
	build-fuzz/quorvelle_reader_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=65536 build-fuzz/corpus tests/fuzz/corpus

# Host store, page engine, then the program against a bare web view window
# under Xvfb (about twelve minutes: five runs with a minute at rest each),
# a queue of 10,000 tasks, and last a long day at rest (two hours; shorter
# with SOAK_MINUTES=N).
bench: test-build
	@scripts/install-deps.sh bench
	$(BUILD_DIR)/bench/quorvelle_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	npm run bench --silent
	scripts/with-desktop.sh python3 bench/status_bench.py
	scripts/with-desktop.sh python3 bench/desktop_bench.py
	scripts/with-desktop.sh python3 bench/scale_bench.py
	scripts/with-desktop.sh python3 bench/soak_bench.py

# A Debian package of the program (build/quorvelle_*.deb).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-core build-fuzz
