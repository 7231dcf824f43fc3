# The two commands that do everything on a fresh Debian 12 machine:
#   make demo   renders the demo sound through the plug-in into out/
#   make test   builds and runs every test
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test test-linux test-asan demo bench windows test-windows clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

test-linux: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same suites with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZARVEX_SANITIZE=ON -DZARVEX_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

test: test-linux test-asan
	@if [ -x scripts/windows.sh ]; then scripts/windows.sh test; fi

demo: build
	@mkdir -p out
	$(BUILD)/tools/zarvex-demo-sound out/demo-dry.wav
	$(BUILD)/tools/zarvex-render --program 0 --tail 1 out/demo-dry.wav out/demo-flanged.wav
	@echo "Demo written: $(CURDIR)/out/demo-flanged.wav (dry input: out/demo-dry.wav)"

bench: build
	$(BUILD)/bench/zarvex-bench --benchmark_min_time=0.2

windows:
	scripts/windows.sh build

test-windows:
	scripts/windows.sh test

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-windows out dist
