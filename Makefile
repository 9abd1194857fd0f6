# Duckrail: `make run` plays the game, `make test` builds and runs every test.
# Both install what they need first (scripts/install-deps) on a fresh Debian 12 machine.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all deps configure build install run test asan-test bench fuzz format format-check validate record-replay clean web web-test web-e2e web-serve web-figures

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

# Flags given on the command line reach a build directory that is already configured, too.
configure: deps $(BUILD_DIR)/build.ninja
ifneq ($(strip $(CMAKE_FLAGS)),)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
endif

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The installed executable is stripped; the build tree's keeps its debug info for developers.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

run: build
	scripts/run-game $(BUILD_DIR)/bin/duckrail $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

asan-test: deps
	cmake --preset asan $(CMAKE_FLAGS)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) --timeout 900 $(CTEST_ARGS)

# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) and runs each for SECONDS seconds,
# then the level mutation pass for as long.
SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz $(CMAKE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS) --target content_fuzz replay_fuzz level_mutants
	scripts/run-fuzz build/fuzz $(SECONDS)

bench: build
	scripts/run-bench $(BUILD_DIR)

validate: build
	$(BUILD_DIR)/bin/duckrail --validate

# Records the end-to-end tests' level-1 replay and its expected line again (after a content change).
record-replay: build
	scripts/record-replay $(BUILD_DIR)/bin/duckrail

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

format-check:
	git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror

# The browser build (WebAssembly + WebGL 2) into build-web/; its libraries are built once from
# Debian's source packages and cached outside the clone (scripts/build-web-libs).
web:
	scripts/build-web $(JOBS)

# The unit tests of the browser build under node, then the page in headless chromium as a phone.
web-test:
	scripts/build-web --tests $(JOBS)
	cd build-web-cmake && ctest --output-on-failure -j $(JOBS) --timeout 600
	node web/tests/e2e.mjs

# The page in headless chromium only (after `make web`).
web-e2e:
	node web/tests/e2e.mjs

# The browser build's figures: download size, first frame, frame times, heap.
web-figures: web
	node web/tests/figures.mjs

# Serves build-web/ on this machine only; WEB_HOST=0.0.0.0 lets a phone on the network open it.
WEB_HOST ?= 127.0.0.1
WEB_PORT ?= 8080
web-serve:
	@test -f build-web/index.html || $(MAKE) web
	@echo "Duckrail in the browser: http://$(WEB_HOST):$(WEB_PORT)/"
	python3 -m http.server --bind $(WEB_HOST) --directory build-web $(WEB_PORT)

clean:
	rm -rf $(BUILD_DIR) build-web build-web-cmake
