# SPDX-License-Identifier: AGPL-3.0-or-later
# Two set-up commands: `make demo` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
# The debug build in which `make test` runs the batch renderer's tests once more.
DEBUG_BUILD_DIR ?= $(BUILD_DIR)-debug
# The build for 64-bit ARM, whose tests `make test` runs under an emulator.
ARM64_BUILD_DIR ?= $(BUILD_DIR)-arm64
JOBS ?= $(shell nproc)
# Seconds each fuzz target runs as part of `make test`.
FUZZ_SMOKE_SECONDS ?= 15

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all setup configure build test demo bench screenshot fuzz check-sanitize install uninstall package clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@mkdir -p $(BUILD_DIR) && cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > $(BUILD_DIR)/configure.log 2>&1 \
		|| { cat $(BUILD_DIR)/configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The unit suite built with clang under the sanitizers and a short fuzzing pass first, the batch
# renderer's tests in a debug build, the chain's tests built for ARM under an emulator, then every
# test of the build.
test: build
	@FUZZ_UNIT_TESTS=1 FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh > $(BUILD_DIR)/fuzz-smoke.log 2>&1 \
		|| { tail -n 60 $(BUILD_DIR)/fuzz-smoke.log; echo "fuzzing found a problem: see $(BUILD_DIR)/fuzz-smoke.log"; exit 1; }
	@grep -E '^fuzz:|stat::number_of_executed_units' $(BUILD_DIR)/fuzz-smoke.log
	@JOBS=$(JOBS) bash scripts/check-debug-batch.sh $(DEBUG_BUILD_DIR)
	@JOBS=$(JOBS) bash scripts/check-arm64.sh $(ARM64_BUILD_DIR)
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

# The demo needs only the renderer; the plug-ins (VST3, LV2, Standalone) come along for those who
# install them next, so the demo builds exactly what `make install` and `make package` install.
# Tests, benchmarks and the other tools are left to `make test`.
DEMO_TARGETS := vyre-installables

demo: configure
	@cmake --build $(BUILD_DIR) --target $(DEMO_TARGETS) --parallel $(JOBS)
	@bash scripts/demo.sh $(BUILD_DIR)

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

# The editor drawn without a display, with the bundled voice playing: out/editor-*.png, the
# default size once more as a display of scale 2 draws it.
screenshot: configure
	@cmake --build $(BUILD_DIR) --target vyre-screenshot --parallel $(JOBS)
	@$(BUILD_DIR)/bin/vyre-screenshot --voice resources/voice/voice.wav out
	@$(BUILD_DIR)/bin/vyre-screenshot --voice resources/voice/voice.wav --size 800x572 --scale 2 out

# libFuzzer targets in their own clang build (build-fuzz), FUZZ_SECONDS each (default 60).
fuzz:
	@JOBS=$(JOBS) bash scripts/fuzz.sh

# AddressSanitizer + UndefinedBehaviorSanitizer on the whole unit suite (build-sanitize) and
# ThreadSanitizer on the concurrency test (build-tsan); SANITIZE=address or thread runs one.
check-sanitize:
	@JOBS=$(JOBS) bash scripts/check-sanitize.sh $(SANITIZE)

# The plug-ins into ~/.vst3 and ~/.lv2 and vyre-render into ~/.local/bin, for this user alone.
install: configure
	@cmake --build $(BUILD_DIR) --target vyre-installables --parallel $(JOBS)
	@bash scripts/user-install.sh install $(BUILD_DIR)

uninstall: configure
	@bash scripts/user-install.sh uninstall $(BUILD_DIR)

# The Debian package, in build/package/: plug-ins, Standalone and vyre-render for every user.
package: configure
	@cmake --build $(BUILD_DIR) --target vyre-installables --parallel $(JOBS)
	@bash scripts/package.sh $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR)
