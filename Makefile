# The two commands that do everything on a fresh Debian 12 machine (./make.sh
# installs make first where it is missing, then runs it):
#   ./make.sh demo   renders the demo sound through the plug-in into out/
#   ./make.sh test   builds and runs every test
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build format-check test test-linux test-asan test-tsan demo bench windows test-windows install package clean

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

# The suites with threads of their own (CTest label "threads") with ThreadSanitizer;
# any report fails the test.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEX_SANITIZE=thread -DZARVEX_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j$(JOBS)
	TSAN_OPTIONS=second_deadlock_stack=1 scripts/with-x.sh ctest --test-dir $(TSAN_BUILD) -L threads --output-on-failure -j$(JOBS)

# Formatting first: a quick check before the long builds.
format-check: deps
	@scripts/check-format.sh

test: format-check test-linux test-asan test-tsan
	@if [ -x scripts/windows.sh ]; then scripts/windows.sh test; fi

# Sixteen seconds of stereo material, two full sweeps of the classic flanger, and
# a spectrogram of the dry and the flanged sound side by side.
demo: build
	@mkdir -p out
	$(BUILD)/tools/zarvex-demo-sound out/demo-dry.wav
	$(BUILD)/tools/zarvex-render --program "classic flanger" --layout stereo out/demo-dry.wav out/demo-flanged.wav
	$(BUILD)/tools/zarvex-render --program "classic flanger" --screenshot out/editor.png
	sox -V1 out/demo-dry.wav out/demo-flanged.wav -n remix - spectrogram -x 1600 -y 480 -z 90 \
	  -t "Zarvex classic flanger: dry (left), flanged (right)" -o out/demo.png
	@echo "Demo written: $(CURDIR)/out/demo-flanged.wav (dry input: $(CURDIR)/out/demo-dry.wav)"
	@echo "Spectrogram of dry and flanged side by side: $(CURDIR)/out/demo.png (editor picture: out/editor.png)"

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

# make install [PREFIX=/usr/local] [DESTDIR=staging]: zarvex-render and the module,
# built without tests or benchmarks in $(INSTALL_BUILD). With PREFIX they go to
# $(PREFIX)/bin and $(PREFIX)/lib/vst; without it to ~/.local/bin and ~/.vst,
# where Linux hosts look. VSTDIR names the module's folder outright.
INSTALL_BUILD ?= build-install
PREFIX ?=
DESTDIR ?=
VSTDIR ?= $(if $(PREFIX),$(PREFIX)/lib/vst,$(HOME)/.vst)
BINDIR ?= $(if $(PREFIX),$(PREFIX)/bin,$(HOME)/.local/bin)

install:
	@scripts/install-deps.sh --build-only
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DZARVEX_BUILD_TESTS=OFF -DZARVEX_BUILD_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX="$(or $(PREFIX),$(HOME)/.local)" -DZARVEX_BIN_INSTALL_DIR="$(BINDIR)" \
	  -DZARVEX_VST_INSTALL_DIR="$(VSTDIR)" $(CMAKE_FLAGS)
	cmake --build $(INSTALL_BUILD) -j$(JOBS) --target Zarvex zarvex-render
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)
	@echo "Installed $(DESTDIR)$(BINDIR)/zarvex-render and $(DESTDIR)$(VSTDIR)/Zarvex.so"

# Archives in dist/, reproducible (owner 0/0, dated from the last commit): the
# Linux .tar.gz, the Debian package and, with the Windows build, a .zip.
package: build
	@scripts/install-deps.sh --build-only dpkg-dev zip
	@scripts/windows.sh build
	scripts/package.sh $(BUILD) build-windows

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(INSTALL_BUILD) build-windows out dist
