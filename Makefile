BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps build test demo bench clean install javadoc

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

# The library in PREFIX/lib, the jars in PREFIX/share/java, the vexo launcher in PREFIX/bin.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

javadoc: build
	cmake --build $(BUILD_DIR) --target javadoc

clean:
	rm -rf $(BUILD_DIR)
