BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS64_BUILD_DIR ?= build-windows64
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps build test test-asan fuzz demo bench clean install javadoc windows-deps windows windows64 \
  test-windows format format-check naming-check

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite, JVM tests included, under AddressSanitizer and UndefinedBehaviorSanitizer, with
# leak detection on for the native suites.
ASAN_BUILD_DIR ?= build-asan
test-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=ON
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS (default 20) from a seed corpus made by
# tests/fuzz/make_seeds.py; any finding fails.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets cert_fixtures
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

demo: build
	./scripts/demo.sh $(BUILD_DIR)

bench: build
	./bench/run.sh $(BUILD_DIR)

# The library in PREFIX/lib, the jars in PREFIX/share/java, the vexo launcher in PREFIX/bin.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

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
format-check: deps
	./scripts/format.sh --check

format: deps
	./scripts/format.sh

# clang-tidy-14's identifier naming check (.clang-tidy) over src/, with the Linux build's compile
# database; any name off the style fails.
naming-check: build
	./scripts/naming-check.sh $(BUILD_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(WINDOWS64_BUILD_DIR)
