# The front door: make run, make test, make install.
BUILD   ?= build
RUN     ?= build-run
ASAN    ?= build-asan
PREFIX  ?= /usr/local
DIR     ?= .
JOBS    ?= $(shell nproc)
V       ?= 0
# Warnings as errors: off for a user's build, on in CI (.ci/run).
WERROR  ?= OFF

# Quiet unless V=1: the output of a step is shown only when the step fails.
ifeq ($(V),1)
quiet = $(1)
VERBOSE_BUILD = --verbose
else
quiet = out=$$($(1) 2>&1) || { printf '%s\n' "$$out" >&2; exit 1; }
endif

FORMAT_FILES = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h')

.PHONY: all deps deps-run build build-run build-asan run check-layers tidy test fuzz install format format-check clean

all: build

deps:
	@scripts/install-deps.sh test

deps-run:
	@scripts/install-deps.sh run

# Everything: the program, the tests, the benchmarks.
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTALVENO_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, in its own tree: no test tools needed.
build-run: deps-run
	@if [ ! -f $(RUN)/CMakeCache.txt ]; then $(call quiet,cmake -S . -B $(RUN) -DCMAKE_BUILD_TYPE=Release -DTALVENO_TESTS=OFF -DTALVENO_BENCH=OFF); fi
	@$(call quiet,cmake --build $(RUN) -j $(JOBS) --target talveno $(VERBOSE_BUILD))

build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTALVENO_SANITIZE=ON -DTALVENO_WERROR=$(WERROR) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# DIR goes to the program as ./DIR unless absolute, so that a directory named
# like a companion command is still a directory.
run: build-run
	@case "$(DIR)" in /*) d="$(DIR)" ;; *) d="./$(DIR)" ;; esac; exec "$(RUN)/talveno" "$$d"

# clang-tidy with .clang-tidy on src/, against the compile commands of the build.
tidy: build
	@scripts/tidy.sh $(BUILD)

# Includes that point up the layers fail the run before anything is built.
check-layers:
	@scripts/check-layers.sh

test: check-layers format-check build build-asan
	@scripts/tidy.sh $(BUILD)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE 'e2e|cups'
	@cd $(BUILD) && ctest --output-on-failure -j 8 --timeout 600 -L 'e2e|cups'
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 600 -L unit
	@if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh short; fi

fuzz: deps
	@scripts/fuzz.sh long

install: build-run
	@$(call quiet,cmake --install $(RUN) --prefix "$(PREFIX)")

format:
	@clang-format -i $(FORMAT_FILES)

# Before the builds, like the layer check: a file that strays from .clang-format
# fails the run with the lines that differ.
format-check: deps
	@clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) $(RUN) $(ASAN)
