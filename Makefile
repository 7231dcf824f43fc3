# The two commands that do everything on a fresh Debian 12 machine:
#   make demo   renders the demo sound through the plug-in into out/
#   make test   builds and runs every test
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test test-linux test-asan demo bench windows test-windows install package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

test-linux: build
	@scripts/install-ardour.sh || echo "Ardour cannot be installed here: its host test will report itself skipped"
	scripts/with-x.sh ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same suites with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZARVEX_SANITIZE=ON -DZARVEX_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 scripts/with-x.sh ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

test: test-linux test-asan
	@if [ -x scripts/windows.sh ]; then scripts/windows.sh test; fi

demo: build
	@mkdir -p out
	$(BUILD)/tools/zarvex-demo-sound out/demo-dry.wav
	$(BUILD)/tools/zarvex-render --program 0 --tail 1 out/demo-dry.wav out/demo-flanged.wav
	$(BUILD)/tools/zarvex-render --program 0 --screenshot out/editor.png
	@echo "Demo written: $(CURDIR)/out/demo-flanged.wav (dry input: out/demo-dry.wav, editor picture: out/editor.png)"

# The benchmarks, with the peer flangers (installed by scripts/install-bench-deps.sh)
# in the same run; repetitions interleaved, medians compared. BENCH_CPU=N pins the
# run to core N.
BENCH_CPU ?=
bench:
	@scripts/install-bench-deps.sh
	$(MAKE) build
	$(if $(BENCH_CPU),taskset -c $(BENCH_CPU)) $(BUILD)/bench/zarvex-bench --benchmark_min_time=0.2 \
	  --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

windows:
	scripts/windows.sh build

test-windows:
	scripts/windows.sh test

# Linux hosts look in ~/.vst; with PREFIX=/usr/local the module goes to /usr/local/lib/vst.
# VSTDIR names the folder outright.
PREFIX ?=
VSTDIR ?= $(if $(PREFIX),$(PREFIX)/lib/vst,$(HOME)/.vst)

install: build
	install -d "$(VSTDIR)"
	install -m 0644 $(BUILD)/plugin/Zarvex.so "$(VSTDIR)/Zarvex.so"
	@echo "Installed $(VSTDIR)/Zarvex.so"

VERSION := $(shell grep -o 'Zarvex VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)

# Archives in dist/: the Linux module and zarvex-render, and the Windows DLL and
# zarvex-render.exe when the Windows build is present.
package: build
	rm -rf dist && mkdir -p dist/zarvex-$(VERSION)-linux-x86_64
	cp $(BUILD)/plugin/Zarvex.so $(BUILD)/tools/zarvex-render README.md LICENSE dist/zarvex-$(VERSION)-linux-x86_64/
	tar -C dist -czf dist/zarvex-$(VERSION)-linux-x86_64.tar.gz zarvex-$(VERSION)-linux-x86_64
	@if [ -f build-windows/plugin/Zarvex.dll ]; then \
	  mkdir -p dist/zarvex-$(VERSION)-windows-x64 && \
	  cp build-windows/plugin/Zarvex.dll README.md LICENSE dist/zarvex-$(VERSION)-windows-x64/ && \
	  if [ -f build-windows/tools/zarvex-render.exe ]; then cp build-windows/tools/zarvex-render.exe dist/zarvex-$(VERSION)-windows-x64/; fi && \
	  tar -C dist -czf dist/zarvex-$(VERSION)-windows-x64.tar.gz zarvex-$(VERSION)-windows-x64; \
	else echo "No Windows build (make windows): packaging Linux only"; fi
	@ls -l dist/*.tar.gz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-windows out dist
