# The two commands of the README:
#   make run [APP=fairloft|mivora|taskmoor]   build and start a program
#   make test                                  build and pass every test
APP      ?= fairloft
BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)

.PHONY: deps configure build run test clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DSANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the chosen program with what it needs (its libraries, the
# game's data, the reader's plug-ins and preference panes), then starts it.
run: configure
	@case "$(APP)" in fairloft|mivora|taskmoor) ;; \
	  *) echo "make run: unknown APP '$(APP)' (fairloft, mivora or taskmoor)" >&2; exit 2 ;; esac
	@cmake --build $(BUILD) -j $(JOBS) --target $(APP)
	@scripts/run-app $(BUILD) $(APP)

# The tests' temporary folder (removed by CTest after the last test) also
# holds what the test programs make while CTest lists their tests.
test: build
	@cd $(BUILD) && mkdir -p test-tmp && TMPDIR="$$PWD/test-tmp" ctest --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf $(BUILD)
