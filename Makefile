# Entry points for people and CI. Each target configures what it needs on first use.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS ?=
PREFIX ?= $(HOME)/.local

.PHONY: all test test-plain test-sanitize test-tsan fuzz bench acceptance run screenshots install uninstall package clean

all: build/build.ninja
	cmake --build build -j $(JOBS)

build/build.ninja:
	bash cmake/install-dependencies.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build-sanitize/build.ninja:
	bash cmake/install-dependencies.sh
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEWSPERCH_SANITIZE=ON $(CMAKE_FLAGS)

# g++ with its shared ThreadSanitizer runtime: clang's static one cannot start a program add-on on
# its own, and its shared one fails at start.
build-tsan/build.ninja:
	bash cmake/install-dependencies.sh
	CC=gcc CXX=g++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEWSPERCH_TSAN=ON \
		$(CMAKE_FLAGS)

build-fuzz/build.ninja:
	bash cmake/install-dependencies.sh
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DNEWSPERCH_FUZZ=ON $(CMAKE_FLAGS)

# Every test in the ordinary build, the same tests under the sanitizers and under ThreadSanitizer,
# then each fuzzer briefly.
test: test-plain test-sanitize test-tsan fuzz

# The whole desktop sessions' tests (label desktop-sessions) are `make acceptance`'s.
test-plain: build/build.ninja
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS) -LE desktop-sessions

test-sanitize: build-sanitize/build.ninja
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

test-tsan: build-tsan/build.ninja
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

fuzz: build-fuzz/build.ninja
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	sh cmake/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# Every benchmark, ours beside the libraries it is measured against, each pinned to one core
# (BENCH_CPU, the last one by default) with repetitions: medians and spread, then their ratios.
BENCH_CPU ?= $(shell expr $$(nproc) - 1)
BENCH_REPETITIONS ?= 5
bench:
	bash cmake/install-dependencies.sh bench
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS) --target benchmarks
	sh cmake/run-benchmarks.sh build $(BENCH_CPU) $(BENCH_REPETITIONS)

# The tray in whole desktop sessions, KDE Plasma and GNOME Shell, each started on a private desktop
# of its own (minutes, not seconds, on a loaded machine); it also installs them.
acceptance:
	bash cmake/install-dependencies.sh acceptance
	test -f build/build.ninja || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS) --target acceptance_test
	ctest --test-dir build --output-on-failure -L desktop-sessions

# The tray on a local demo feed, in this terminal; see the README for what to type.
run: build/build.ninja
	cmake --build build -j $(JOBS)
	sh demo/run.sh build

# The README's pictures of the X display, taken again under Xvfb by the display tests.
screenshots: build/build.ninja
	cmake --build build -j $(JOBS) --target x11_deskbar_test x11_real_tray_test
	NEWSPERCH_SCREENSHOTS=$(CURDIR)/docs/screenshots build/tests/host/x11/x11_deskbar_test \
		--gtest_filter='*TheIconDocks*'
	NEWSPERCH_SCREENSHOTS=$(CURDIR)/docs/screenshots build/tests/host/x11/x11_real_tray_test \
		--gtest_filter='*Centred*'

# For you alone: the programs, man pages, icons and menu entry below $(PREFIX), the Deskbar's
# autostart entry in your autostart folder; `make uninstall` removes them again.
install: all
	sh cmake/install-user.sh build "$(PREFIX)"

uninstall:
	sh cmake/uninstall-user.sh "$(PREFIX)"

# The Debian package, in build/.
package: all
	cd build && cpack -G DEB

clean:
	rm -rf build build-sanitize build-tsan build-fuzz
