# Entry points: `make demo` and `make test` install what is missing, build and run.
# Contributors: `make build`, `make asan`, `make bench`, `make interop`, `make fuzz`,
# `make install`; BUILD_DIR, JOBS, CTEST_ARGS, FUZZ_SECONDS and PREFIX override.
# Every path is quoted in the recipes, so the tree may live in a folder whose name has blanks.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build/release
ASAN_DIR ?= build/asan
BENCH_DIR ?= build/bench
FUZZ_DIR ?= build/fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
CMAKE ?= cmake
CTEST ?= ctest
# Warnings are errors in every build made here (and in CI); a plain CMake build keeps them
# as warnings.
WERROR ?= ON

CONFIGURE = "$(CMAKE)" -G Ninja -DGEO_WERROR=$(WERROR)

.PHONY: setup setup-bench setup-interop setup-fuzz configure build test interop asan demo \
        bench fuzz install clean

setup:
	bash scripts/setup

setup-bench:
	bash scripts/setup bench

setup-interop:
	bash scripts/setup interop

setup-fuzz:
	bash scripts/setup fuzz

configure: setup
	$(CONFIGURE) -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	"$(CMAKE)" --build "$(BUILD_DIR)" -j $(JOBS)

# The ordinary suite; the tests that drive external readers (label interop) run in `make interop`.
test: build
	cd "$(BUILD_DIR)" && "$(CTEST)" --output-on-failure -j $(JOBS) -LE interop $(CTEST_ARGS)

interop: setup-interop build
	cd "$(BUILD_DIR)" && "$(CTEST)" --output-on-failure -j $(JOBS) -L interop --no-tests=error $(CTEST_ARGS)

asan: setup
	$(CONFIGURE) -S . -B "$(ASAN_DIR)" -DCMAKE_BUILD_TYPE=Debug -DGEO_SANITIZE=ON
	"$(CMAKE)" --build "$(ASAN_DIR)" -j $(JOBS)
	cd "$(ASAN_DIR)" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS="suppressions=$(CURDIR)/platform/gdi/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  "$(CTEST)" --output-on-failure -j $(JOBS) -LE interop $(CTEST_ARGS)

demo: build
	BIN="$(CURDIR)/$(BUILD_DIR)/bin" bash scripts/demo

bench: setup-bench
	$(CONFIGURE) -S . -B "$(BENCH_DIR)" -DCMAKE_BUILD_TYPE=Release -DGEO_BUILD_BENCH=ON -DGEO_BUILD_TESTS=OFF
	"$(CMAKE)" --build "$(BENCH_DIR)" -j $(JOBS)
	bash scripts/bench "$(BENCH_DIR)"

# libFuzzer targets: their own build folder configured with clang (the rest stays on the
# default compiler), each run for FUZZ_SECONDS.
fuzz: setup-fuzz
	"$(CMAKE)" -G Ninja -S . -B "$(FUZZ_DIR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEO_FUZZ=ON \
	  -DGEO_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	"$(CMAKE)" --build "$(FUZZ_DIR)" -j $(JOBS)
	bash scripts/fuzz "$(FUZZ_DIR)" $(FUZZ_SECONDS)

install: build
	"$(CMAKE)" --install "$(BUILD_DIR)" --prefix "$(PREFIX)"

clean:
	rm -rf build
