# Virla: one command to play, one to test. Both install what is missing first.
JOBS    ?= $(shell nproc)
BUILD   ?= build
SANBUILD ?= build-asan
# The checked build: clang with the address and undefined-behaviour sanitizers and fuzzing
# coverage. The test suite, the benchmarks (built, not run) and the fuzz targets share it.
CHECK   ?= build-check
# The web build (WebAssembly) and the cache of its libraries (see scripts/web-deps.sh).
WEB     ?= build-web
WEB_JOBS ?= 4
GEN     := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: deps build play test test-check test-release test-sanitize test-fuzz fuzz fuzz-long bench clean web test-web

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

play: build
	@./$(BUILD)/virla root=$(CURDIR)

# One build, tests built once: the whole suite and the fuzzing pass run on the checked build;
# then the web build (its libraries and the game, with a job per core) in headless Chromium.
test: deps test-check
	$(MAKE) test-web WEB_JOBS=$(JOBS)

test-check:
	bash scripts/check-layers.sh
	CC=clang CXX=clang++ cmake -S . -B $(CHECK) $(GEN) -DCMAKE_BUILD_TYPE=Check -DVIRLA_FUZZ=ON
	cmake --build $(CHECK) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 ./$(CHECK)/virla root=$(CURDIR) --check-data
	cd $(CHECK) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	FUZZ_BUILD=$(CURDIR)/$(CHECK) bash scripts/fuzz.sh $(FUZZ_SECONDS)

# The same suite on the normal build and on a gcc sanitizer build.

test-release:
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)
	./$(BUILD)/virla root=$(CURDIR) --check-data
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANBUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DVIRLA_SANITIZE=ON -DVIRLA_BENCH=OFF
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (20) at once, after the unit tests;
# `make fuzz-long` runs them for 600 s (or FUZZ_SECONDS=N).
FUZZ_SECONDS ?= 20
test-fuzz:
	FUZZ_BUILD=$(CURDIR)/$(CHECK) bash scripts/fuzz.sh $(FUZZ_SECONDS)

fuzz: deps test-fuzz

fuzz-long: deps
	FUZZ_BUILD=$(CURDIR)/$(CHECK) bash scripts/fuzz.sh $(if $(filter command line,$(origin FUZZ_SECONDS)),$(FUZZ_SECONDS),600)

# The web build in $(WEB)/ (page, virla.js, virla.wasm, virla.data, and the world package
# mundo.pck with mundo.txt); serve that folder.
web:
	@bash scripts/install-deps.sh scripts/web-packages.txt
	JOBS=$(WEB_JOBS) bash scripts/web-deps.sh
	emcmake cmake -S . -B $(WEB) $(GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WEB) -j $(WEB_JOBS)

# The web build in headless Chromium, served on loopback; fails when the build or chromium is missing.
test-web: web
	bash tests/web/run.sh $(CURDIR)/$(WEB)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

clean:
	rm -rf $(BUILD) $(SANBUILD) $(CHECK) $(WEB)
