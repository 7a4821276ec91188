BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS64_BUILD_DIR ?= build-windows64
RELEASE_BUILD_DIR ?= build-release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps deps-build deps-test deps-bench deps-package build build-with-tests test test-asan fuzz demo \
  bench clean install release deb test-deb javadoc windows-deps windows windows64 test-windows format \
  format-check naming-check

all: build

# The Debian packages, in sets (scripts/install-deps.sh): the build's alone for build, release and
# install; the tests' beside them for test, demo and the checks; the benchmarks' for bench; the
# packaging tools for deb.
deps-build:
	./scripts/install-deps.sh build
deps-test:
	./scripts/install-deps.sh build test
deps-bench:
	./scripts/install-deps.sh build test bench
deps-package:
	./scripts/install-deps.sh build package
deps: deps-test

# The library, the jars, the tool, its manual and the Java artifact (and the tests too when their
# packages are installed: a first configure decides, -DVEXO_BUILD_TESTS sets it).
build: deps-build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-with-tests: deps-test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_BUILD_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build-with-tests
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite, JVM tests included, under AddressSanitizer and UndefinedBehaviorSanitizer, with
# leak detection on for the native suites.
ASAN_BUILD_DIR ?= build-asan
test-asan: deps-test
	cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=ON -DVEXO_BUILD_TESTS=ON
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS (default 20) from a seed corpus made by
# tests/fuzz/make_seeds.py; any finding fails.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz: deps-test
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_FUZZ=ON -DVEXO_BUILD_TESTS=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets cert_fixtures
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

demo: build-with-tests
	./scripts/demo.sh $(BUILD_DIR)

bench: deps-bench build-with-tests
	./bench/run.sh $(BUILD_DIR)

# A Release build without the tests, in its own folder; the Java artifact carries the Windows DLLs
# of make windows and make windows64 when they are there.
release: deps-build
	cmake -S . -B $(RELEASE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF \
	  -DVEXO_WINDOWS_X86_DLL=$(abspath $(WINDOWS_BUILD_DIR))/VEXOPKCS11JNIV3.dll \
	  -DVEXO_WINDOWS_X86_64_DLL=$(abspath $(WINDOWS64_BUILD_DIR))/VEXOPKCS11JNIV3.dll
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS)

# What runs, from the Release build, stripped: the library in PREFIX/lib, the jars in PREFIX/share/java,
# the vexo launcher in PREFIX/bin, its manual in PREFIX/share/man/man1 and its bash completion in
# PREFIX/share/bash-completion/completions. Nothing goes outside PREFIX.
install: release
	cmake --install $(RELEASE_BUILD_DIR) --prefix $(PREFIX) --strip

# The Debian package $(RELEASE_BUILD_DIR)/vexo_<version>_amd64.deb, checked by lintian; test-deb
# installs it into a scratch root and runs its tool there.
deb: release deps-package
	./scripts/make-deb.sh $(RELEASE_BUILD_DIR)

test-deb: deb
	./tests/package/deb_test.sh $(RELEASE_BUILD_DIR)

javadoc: build
	cmake --build $(BUILD_DIR) --target javadoc

# The Windows DLLs, cross-built with mingw-w64: the 32-bit one for a 32-bit JVM
# ($(WINDOWS_BUILD_DIR)/VEXOPKCS11JNIV3.dll, PE32) and the 64-bit one for a 64-bit JVM
# ($(WINDOWS64_BUILD_DIR)/VEXOPKCS11JNIV3.dll, PE32+), each with OpenSSL's libcrypto built once for its
# architecture from Debian's source package into its build folder's openssl.
windows-deps:
	./scripts/install-windows-deps.sh

windows: windows-deps
	JOBS=$(JOBS) ./scripts/build-openssl-mingw.sh $(WINDOWS_BUILD_DIR)/openssl i686-w64-mingw32
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

windows64: windows-deps
	JOBS=$(JOBS) ./scripts/build-openssl-mingw.sh $(WINDOWS64_BUILD_DIR)/openssl x86_64-w64-mingw32
	cmake -S . -B $(WINDOWS64_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS64_BUILD_DIR) -j $(JOBS)

# Both DLLs under Wine (32-bit and 64-bit), through the same Windows test program built for each,
# and their export tables compared.
test-windows: windows windows64
	./tests/windows/run_windows_tests.sh $(WINDOWS_BUILD_DIR) $(WINDOWS64_BUILD_DIR)

# clang-format-14 with .clang-format over the C and C++ files of src/, tests/ and bench/: format-check
# lists what is not formatted and fails if anything is; format rewrites those files.
format-check: deps-test
	./scripts/format.sh --check

format: deps-test
	./scripts/format.sh

# clang-tidy-14's identifier naming check (.clang-tidy) over src/, with the Linux build's compile
# database; any name off the style fails.
naming-check: build-with-tests
	./scripts/naming-check.sh $(BUILD_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(WINDOWS64_BUILD_DIR) $(RELEASE_BUILD_DIR)
