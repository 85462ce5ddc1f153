# Thin wrapper in the host ecosystem's habit. Everything builds into build/.
# Each target works on its own: those that compile first install the Debian packages that are
# missing (`make deps`, a few milliseconds when none is), the others stop naming `make deps`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test demo bench format clean fuzz test-asan test-tsan e2e-tsan docs release install testacc sweep

all: build

deps:
	bash scripts/install-deps.sh

# Configuring needs the packages (Protobuf, gRPC ...): deps runs first, also under make -j.
$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: $(BUILD_DIR)/build.ninja
	ninja -C $(BUILD_DIR)

# Installs what is missing, builds, gets the host, then runs every test (unit,
# integration, protocol and end to end).
test: build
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

# The forty-resource end-to-end run with the plugin and emulator built under ThreadSanitizer
# (build-tsan-plugin, the flags and options of scripts/sanitize.sh tsan); a report fails it.
e2e-tsan: TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer -g
e2e-tsan: deps
	cmake -S . -B build-tsan-plugin -G Ninja -DCMAKE_MAKE_PROGRAM=$$(command -v /usr/bin/ninja || command -v ninja) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKO_STATIC_GRPC=OFF -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)" >/dev/null
	ninja -C build-tsan-plugin -j $(JOBS) terraform-provider-korvaneombrix korvaneombrix-emulator
	rm -rf build-tsan-plugin/tsan && mkdir -p build-tsan-plugin/tsan
	host=$$($(if $(E2E_HOST),KO_E2E_HOST=$(E2E_HOST)) bash scripts/install-host.sh | tail -n 1); [ -n "$$host" ] || exit 1; \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:log_path=$(CURDIR)/build-tsan-plugin/tsan/report \
	  python3 tests/e2e/test_concurrency.py --source-dir . --build-dir build-tsan-plugin --host "$$host"

bench: build
	ninja -C $(BUILD_DIR) ko-bench
	bash bench/run.sh $(BUILD_DIR)

format:
	@command -v clang-format >/dev/null || { echo "format: clang-format is missing: run make deps" >&2; exit 1; }
	find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cc' -o -name '*.h' \) -print | xargs clang-format -i

# Reference pages under docs/, rendered by tfplugindocs (scripts/install-docs-tool.sh) from the
# host's schema export, templates/ and examples/ (ctest docs.current and docs.valid check them).
docs: $(BUILD_DIR)/build.ninja
	ninja -C $(BUILD_DIR) terraform-provider-korvaneombrix ko-schema-extras
	python3 tools/docs/docs.py --source-dir . --build-dir $(BUILD_DIR)

# Optimised, stripped plugin in build-release-opt/, then dist/: zip, manifest and SHA256SUMS.
# Its hot code layout needs valgrind and a host (KO_HOST_BIN, or scripts/install-host.sh with Go);
# without either it is left out with a warning (KO_HOT_TEXT=0 leaves it out, =1 insists on it).
release: deps
	bash scripts/release.sh

# The release unpacked into a local mirror the hosts search by themselves
# (MIRROR_DIR, default ~/.local/share/terraform/plugins); then a plain `init` installs it.
install: release
	bash scripts/install-mirror.sh $(if $(MIRROR_DIR),--mirror-dir $(MIRROR_DIR))

clean:
	rm -rf $(BUILD_DIR)

# Acceptance lifecycles of every type against a real service (KORVANE_OMBRIX_BASE_URL,
# _PUBLIC_KEY, _PRIVATE_KEY, _ORG_ID); never part of `make test`. TESTACC_ARGS passes options.
testacc: build
	host=$$(bash scripts/install-host.sh | tail -n 1); [ -n "$$host" ] || exit 1; \
	python3 tests/acceptance/testacc.py --build-dir $(BUILD_DIR) --host "$$host" $(TESTACC_ARGS)

# Lists (dry run, the default) or, with SWEEP_ARGS=--apply, deletes what acceptance runs left.
sweep:
	@command -v python3 >/dev/null || { echo "sweep: python3 is missing: run make deps" >&2; exit 1; }
	python3 tests/acceptance/sweep.py $(SWEEP_ARGS)
