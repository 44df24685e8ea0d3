# Kova: top-level commands.  See README.md.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /opt/kova

SANITIZE_BUILD_DIR ?= build-sanitize
CLANG_BUILD_DIR ?= build-clang
# The sanitizers stop a process at its first report, so a report fails its test.
SANITIZE_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all setup configure build run install test configure-sanitize test-sanitize test-stress test-clang bench clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run $(BUILD_DIR)

# The build's layout (programs in bin, plug-ins in lib) under PREFIX.
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 300 -j $(JOBS)

# The sanitizer build also compiles the heap's stress modes; its own suite
# runs the transcripts once more with the heap moved at a sample of their
# allocations (label heap_moves), and leaves the full modes to test-stress.
configure-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_SANITIZE=ON \
		-DKOVA_HEAP_STRESS=ON >/dev/null

test-sanitize: configure-sanitize
	@cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	@cd $(SANITIZE_BUILD_DIR) && $(SANITIZE_ENV) ctest --output-on-failure --timeout 300 -j $(JOBS) -LE stress

# The transcripts and the interpreter's unit tests again in the sanitizer
# build, under the heap's stress modes: every block moved at every
# allocation, and allocations failing with WS FULL (engine/runtime/heap_stress.h).
test-stress: configure-sanitize
	@cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	@cd $(SANITIZE_BUILD_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) -L stress

# The whole tree and the benchmarks built a second time with clang, any
# warning an error, at a light optimisation without debug information to
# keep the build short; then
# the interpreter's unit tests and the transcripts against that build: clang
# makes no copy of the marked loops for the newer instruction set, so the
# baseline copies run here whatever the processor (the rest of the suite
# runs the same code as the main build's run and would only repeat it).
test-clang: setup
	@cmake -S . -B $(CLANG_BUILD_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
		-DCMAKE_CXX_FLAGS="-O1 -Werror" >/dev/null
	@cmake --build $(CLANG_BUILD_DIR) -j $(JOBS) --target all kova_benchmarks
	@cd $(CLANG_BUILD_DIR) && ctest --output-on-failure --timeout 300 -j $(JOBS) -L unit
	@cd $(CLANG_BUILD_DIR) && ctest --output-on-failure --timeout 300 -j $(JOBS) -R '^apl\.'

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kova_benchmarks
	@bash scripts/bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(CLANG_BUILD_DIR)
