# quiv: `make run` starts quiv on the built-in simulated board, `make test` builds and runs every test.
# Extra arguments for quiv: make run ARGS="--com1=/dev/ttyUSB0"

BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
ARGS       ?=

.PHONY: all run test build test-build bench fuzz deps clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIV_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)

run: build
	@$(BUILD)/shell/quiv $(ARGS)

test-build: deps
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIV_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_BUILD)

test: test-build
	@cd $(TEST_BUILD) && ctest --output-on-failure -j$$(nproc)

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIV_TESTS=OFF -DQUIV_BENCHMARKS=ON >/dev/null
	@cmake --build $(BENCH_BUILD)
	@for b in $(BENCH_BUILD)/bench/quiv_bench_*; do $$b; done
	@bench/pty_bench.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
