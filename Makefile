BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test demo bench clean windows-deps windows test-windows

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: build
	./scripts/demo.sh $(BUILD_DIR)

bench: build
	./bench/run.sh $(BUILD_DIR)

# The 32-bit Windows DLL, cross-built with mingw-w64 ($(WINDOWS_BUILD_DIR)/VEXOPKCS11JNIV3.dll), with
# OpenSSL's libcrypto built once from Debian's source package into $(WINDOWS_BUILD_DIR)/openssl.
windows-deps:
	./scripts/install-windows-deps.sh

windows: windows-deps
	JOBS=$(JOBS) ./scripts/build-openssl-mingw.sh $(WINDOWS_BUILD_DIR)/openssl
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The DLL under Wine, through the Windows test program.
test-windows: windows
	./tests/windows/run_windows_tests.sh $(WINDOWS_BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR)
