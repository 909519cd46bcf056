# The suite's commands. `make run` and `make test` do all their own set-up.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --resource-spec-file x-lanes.json

run: build
	@scripts/run-trelvo $(BUILD_DIR)

bench: build
	@scripts/run-bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Fuzzing (not part of `make test`, which replays the fuzzers' seeds and the
# inputs that once found a fault): builds the libFuzzer targets with clang
# and the sanitizers in their own folder, over the suite's own library
# targets; `make fuzz` runs each fuzzer for FUZZ_SECONDS in turn and then the
# sanitized sequencer on every song of the corpus they grew; `make
# fuzz-smoke` runs the sanitized sequencer on the seed songs and then every
# fuzzer for FUZZ_SMOKE_SECONDS, all at once.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 30

.PHONY: fuzz fuzz-build fuzz-smoke

fuzz-build: deps
	@scripts/install-fuzz-deps
	@if [ ! -f $(FUZZ_BUILD_DIR)/build.ninja ]; then \
	  cmake -S fuzz -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null; \
	fi
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)

fuzz: fuzz-build
	@fuzz/run-fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)
	@fuzz/run-sanitized $(FUZZ_BUILD_DIR)

fuzz-smoke: fuzz-build
	@fuzz/make-seeds $(FUZZ_BUILD_DIR) $(FUZZ_BUILD_DIR)/seeds
	@fuzz/run-sanitized $(FUZZ_BUILD_DIR) $(FUZZ_BUILD_DIR)/seeds/song_load
	@fuzz/run-fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SMOKE_SECONDS) parallel

# Starts the sequencer: the song named in SONG, else the autoload song
# beside the program, else a new empty song.
.PHONY: run-kestrom

run-kestrom: build
	@$(BUILD_DIR)/kestrom/kestrom $(SONG)
