# Osmivane: the two commands are `make test` and `make demo`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# WERROR=ON makes a warning in the project's own code fail the build (CI).
WERROR ?= OFF

.PHONY: all deps configure build test soak soak-srt-loss demo sanitize test-asan test-tsan fuzz bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DOSMIVANE_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300 -LE soak

# Long runs in real time (minutes each), kept out of the default suite.
soak: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L soak

# The same suite under AddressSanitizer with UndefinedBehaviorSanitizer, then ThreadSanitizer.
sanitize: test-asan test-tsan

test-asan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build-asan CMAKE_FLAGS="-DOSMIVANE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug"

test-tsan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build-tsan CMAKE_FLAGS="-DOSMIVANE_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug"

# libFuzzer targets, built with clang, each run for a bounded time.
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOSMIVANE_FUZZ=ON -DOSMIVANE_SANITIZE=address,undefined >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash tools/run-fuzzers.sh build-fuzz

# 10 minutes of SRT with 5 % packet loss in a network namespace of its own
# (root only; skipped otherwise).
soak-srt-loss: build
	@bash tools/soak-srt-loss.sh $(BUILD_DIR)

demo: build
	@bash tools/demo.sh $(BUILD_DIR) $(INPUT)

bench: build
	@bash tools/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf build build-asan build-tsan build-fuzz
