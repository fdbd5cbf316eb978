# make run   - install what is missing, build the runtime and its modules (no
#              test), run examples/hello.pnt
# make test  - the same set-up, then every test, in the normal build and in
#              the sanitizer build of the whole runtime (AddressSanitizer and
#              UndefinedBehaviorSanitizer, Qt included, offscreen), which also
#              runs the fuzzer's short fixed-seed pass
# make fuzz  - the fuzzer on every target for FUZZ_SECONDS each (tests/fuzz)
# make bench - benchmarks against peers (not part of CI)
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
SCRIPT     ?= examples/hello.pnt
ARGS       ?=
FUZZ_SECONDS ?= 300
FUZZ_JOBS    ?= $(JOBS)

.PHONY: all deps build build-tests build-asan run test fuzz bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

# The executable and what it loads at run time (the target runtime).
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target runtime

# Everything, the tests included.
build-tests: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Configured every time, so that an older Qt-free sanitizer folder becomes the
# whole-runtime one.
build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPINO_WITH_QT=ON -DPINO_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	$(BUILD)/pinotaru $(SCRIPT) $(ARGS)

# The instrumented runtime starts again on a larger stack when the one it is
# given is small; given a large one, each of its thousand runs in the tests
# starts once.
test: build-tests build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && { ulimit -s 1048576 2>/dev/null || true; } && ctest --output-on-failure -j $(JOBS)

fuzz: build-asan
	python3 tests/fuzz/fuzz.py --exe $(ASAN_BUILD)/pinotaru --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS) \
	  --out $(ASAN_BUILD)/fuzz-findings

bench: build
	@bench/run

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
