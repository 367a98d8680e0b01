# The front door: make run, make test, make install.
BUILD   ?= build
ASAN    ?= build-asan
PREFIX  ?= /usr/local
DIR     ?= .
JOBS    ?= $(shell nproc)

.PHONY: all deps build build-asan run test fuzz install clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTALVENO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: build
	@cd "$(DIR)" && exec "$(CURDIR)/$(BUILD)/talveno"

test: build build-asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE 'e2e|cups'
	@# Real-terminal and printer tests wait on tmux and cupsd: one retry for timing
	@cd $(BUILD) && ctest --output-on-failure -j 8 --timeout 600 -L 'e2e|cups' --repeat until-pass:2
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 600 -L unit
	@if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh short; fi

fuzz: deps
	@scripts/fuzz.sh long

install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) $(ASAN)
