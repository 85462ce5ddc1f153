# Thin wrapper in the host ecosystem's habit. Everything builds into build/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test e2e demo bench format clean fuzz test-asan test-tsan docs release install

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: $(BUILD_DIR)/build.ninja
	ninja -C $(BUILD_DIR)

# Installs what is missing, builds, gets the host, then runs every test (unit,
# integration, protocol and end to end).
test: deps build
	bash scripts/run-tests.sh $(BUILD_DIR)

demo:
	bash scripts/demo.sh

# libFuzzer targets of tests/fuzz, each for FUZZ_SECONDS, in build-fuzz (clang).
FUZZ_SECONDS ?= 60
fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_SECONDS) build-fuzz

# Every test but the end-to-end ones under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan) or ThreadSanitizer (build-tsan); see docs/hardening.md.
test-asan: deps
	JOBS=$(JOBS) bash scripts/sanitize.sh asan build-asan

test-tsan: deps
	JOBS=$(JOBS) bash scripts/sanitize.sh tsan build-tsan

bench: build
	bash bench/run.sh $(BUILD_DIR)

format:
	find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cc' -o -name '*.h' \) -print | xargs clang-format -i

# Reference pages under docs/ from the plugin's schema and examples/ (ctest docs.current checks them).
docs: $(BUILD_DIR)/build.ninja
	ninja -C $(BUILD_DIR) ko-docgen
	$(BUILD_DIR)/tools/ko-docgen --source-dir .

# Optimised, stripped plugin in build-release-opt/, then dist/: zip, manifest and SHA256SUMS.
release:
	bash scripts/release.sh

# The release unpacked into a local mirror the hosts search by themselves
# (MIRROR_DIR, default ~/.local/share/terraform/plugins); then a plain `init` installs it.
install: release
	bash scripts/install-mirror.sh $(if $(MIRROR_DIR),--mirror-dir $(MIRROR_DIR))

clean:
	rm -rf $(BUILD_DIR)
