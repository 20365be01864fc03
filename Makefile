# Entry points: `make demo` and `make test` install what is missing, build and run.
# Contributors: `make build`, `make bench`, `make asan`; BUILD_DIR, JOBS and CTEST_ARGS override.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build/release
ASAN_DIR ?= build/asan
BENCH_DIR ?= build/bench
CMAKE ?= cmake

.PHONY: setup configure build test asan demo bench clean

setup:
	bash scripts/setup

configure: setup
	$(CMAKE) -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

asan: setup
	$(CMAKE) -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGEO_SANITIZE=ON
	$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

demo: build
	BIN=$(CURDIR)/$(BUILD_DIR)/bin bash scripts/demo

bench: setup
	$(CMAKE) -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGEO_BUILD_BENCH=ON -DGEO_BUILD_TESTS=OFF
	$(CMAKE) --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/bench $(BENCH_DIR)

clean:
	rm -rf build
