# quiv: `make run` starts quiv on the built-in simulated board, `make test` builds and runs every test.
# Extra arguments for quiv: make run ARGS="--com1=/dev/ttyUSB0"

BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
ARGS       ?=

.PHONY: all run test build test-build bench fuzz fuzz-build deps clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIV_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)

run: build
	@$(BUILD)/shell/quiv $(ARGS)

test-build: deps
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIV_SANITIZE=ON -DQUIV_WERROR=ON >/dev/null
	@cmake --build $(TEST_BUILD)

# The fuzz targets run briefly first, so that the tests' own summary closes the output.
test: test-build
	@$(MAKE) --no-print-directory fuzz
	@cd $(TEST_BUILD) && ctest --output-on-failure -j$$(nproc)

# The libFuzzer targets (fuzz/<name>_fuzzer.cpp), built with clang in their own
# directory; `make fuzz` runs each for FUZZ_TIME seconds on its corpus (kept in
# the build directory, seeded from fuzz/seeds/<name>). A crash or a hang is
# kept as $(FUZZ_BUILD)/<name>-crash-* (or -timeout-*) and fails the run;
# replay it with `$(FUZZ_BUILD)/fuzz/quiv_fuzz_<name> <file>`. A longer run by hand:
#   make fuzz-build && build-fuzz/fuzz/quiv_fuzz_protocol -max_len=4096 -timeout=10 \
#     -jobs=8 -workers=8 -max_total_time=3600 build-fuzz/corpus/protocol fuzz/seeds/protocol
FUZZ_TIME ?= 20
FUZZERS   := upload protocol old_data animation_list graphics_editor set_files png_import symbols

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUIV_FUZZ=ON -DQUIV_TESTS=OFF -DQUIV_SANITIZE=ON -DQUIV_WERROR=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target $(addprefix quiv_fuzz_,$(FUZZERS))

# The fuzzers run side by side, each on one core, and report in their order.
fuzz: fuzz-build
	@for n in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$n; \
	  ( $(FUZZ_BUILD)/fuzz/quiv_fuzz_$$n -max_total_time=$(FUZZ_TIME) -max_len=4096 -timeout=10 \
	      -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/$$n- \
	      $(FUZZ_BUILD)/corpus/$$n fuzz/seeds/$$n >$(FUZZ_BUILD)/fuzz-$$n.log 2>&1; \
	    echo $$? >$(FUZZ_BUILD)/fuzz-$$n.rc ) & \
	done; wait; \
	failed=0; for n in $(FUZZERS); do \
	  log=$(FUZZ_BUILD)/fuzz-$$n.log; \
	  if [ "$$(cat $(FUZZ_BUILD)/fuzz-$$n.rc)" != 0 ]; then \
	    tail -n 40 $$log; echo "fuzz $$n: FAILED (log in $$log)"; failed=1; \
	  else \
	    echo "fuzz $$n: $$(sed -n 's/^stat::number_of_executed_units: *//p' $$log) runs, nothing found"; \
	  fi; \
	done; exit $$failed

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIV_TESTS=OFF -DQUIV_BENCHMARKS=ON >/dev/null
	@cmake --build $(BENCH_BUILD)
	@for b in $(BENCH_BUILD)/bench/quiv_bench_*; do $$b; done
	@bench/pty_bench.sh $(BENCH_BUILD)
	@bench/game_console_bench.sh $(BENCH_BUILD)
	@bench/script_bench.sh $(BENCH_BUILD)
	@bench/performance_goals.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
