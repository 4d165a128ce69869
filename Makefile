# Thin wrapper over CMake. Every target configures and builds as needed.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: all build test demo bench sanitize-test tsan-test fuzz valgrind-test deps clean install octave-package

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suites under AddressSanitizer and UndefinedBehaviorSanitizer.
# Octave loads its own unsanitized runtime, so its tests are left to `make test`.
sanitize-test: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLIN_SANITIZE=ON -DMARLIN_OCTAVE=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE octave

# The learner's unit tests and the end-to-end runs under ThreadSanitizer,
# every run of marlin on 4 threads (MARLIN_THREADS); only what they need is
# built.
TSAN_TARGETS = marlin marlin_end_to_end_tests learner_common_tests learner_driver_tests \
  learner_examples_tests learner_kernels_tests learner_parameters_tests learner_trainer_tests
tsan-test: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLIN_OCTAVE=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	@scripts/tsan-test $(TSAN_BUILD) $(JOBS)

# Every libFuzzer target for FUZZ_SECONDS, side by side (clang builds them).
fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLIN_FUZZ=ON -DMARLIN_TESTS=OFF -DMARLIN_OCTAVE=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# marlin under valgrind memcheck on the shipped data (training, CV, search for C).
valgrind-test: build
	@scripts/valgrind-check $(BUILD)

# PREFIX/bin/marlin and PREFIX/share/marlin/octave (every NAME.mex with its
# help file NAME.m, and flexmask).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# $(BUILD)/marlin-imaging-VERSION.tar.gz for Octave's `pkg install`.
octave-package: build
	@cmake --build $(BUILD) --target octave_package

demo: build
	@scripts/demo $(BUILD)

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
