# make run   - builds everything and starts the host with the plug-ins
# make test  - builds everything and runs the whole test suite, then the
#              suite again with AddressSanitizer and UndefinedBehaviorSanitizer,
#              and again with ThreadSanitizer, the bounded fuzz runs and a
#              scripted session under valgrind
# make test-ppc - cross-builds everything for the receiver (32-bit big-endian
#              PowerPC) and runs the whole suite under qemu's user-mode emulation
BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= $(BUILD)-asan
TSAN_BUILD ?= $(BUILD)-tsan
# The host for the valgrind session, without the film's encoder (see
# FILM_STREAM in CMakeLists.txt).
VALGRIND_BUILD ?= $(BUILD)-valgrind
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 20
PPC_BUILD ?= $(BUILD)-ppc
# The sanitizer trees are built at -O1 with line tables only: their reports
# still name each line, and they compile in far less time than -O2 -g.
SAN_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DBENCH=OFF
# Every sanitizer report, from the tests or any program they start, lands
# in SAN_LOGS (kept writable inside the boxes); one file there fails the run.
SAN_LOGS = $(abspath $(ASAN_BUILD))/sanitizer-reports
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:log_path=$(SAN_LOGS)/asan \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SAN_LOGS)/ubsan \
	LSAN_OPTIONS=log_path=$(SAN_LOGS)/lsan:suppressions=$(CURDIR)/scripts/lsan_system.supp:print_suppressions=0 \
	STBHOST_BOX_WRITABLE=$(SAN_LOGS)
# The same for ThreadSanitizer: a race or a lock-order inversion anywhere,
# the host program and the player included, fails the run.
TSAN_LOGS = $(abspath $(TSAN_BUILD))/sanitizer-reports
TSAN_ENV = TSAN_OPTIONS=log_path=$(TSAN_LOGS)/tsan:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan_system.supp:print_suppressions=0 \
	STBHOST_BOX_WRITABLE=$(TSAN_LOGS)

# ccache, where it is installed, shares what the trees can share: the
# valgrind tree's objects are the normal tree's, and a second run of CI on
# the same machine recompiles only what changed. The trees' different
# folders do not split the cache (CCACHE_BASEDIR, CCACHE_NOHASHDIR). CMake
# takes the launcher from the environment when it configures a tree.
ifneq ($(shell command -v ccache),)
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
export CCACHE_DIR ?= $(HOME)/.ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif
# Each stage of make test prints its time, and the list comes at the end.
STAGE = sh scripts/stage.sh
export STAGE_TIMES = $(abspath $(BUILD))/stage-times.txt

.PHONY: all deps build run demo-box test test-ppc bench clean

all: build

deps:
	@sh scripts/deps.sh
	@sh scripts/npm_deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	@rm -f $(STAGE_TIMES)
	$(STAGE) build cmake --build $(BUILD) -j $(JOBS)

# The host in the terminal on the demo box ./box (made on first use).
run: build
	sh scripts/run.sh $(BUILD) $(ARGS)

# Makes the demo box ./box anew (titles, virtual drive, tools, player, settings).
demo-box: build
	sh scripts/make_demo_box.sh box $(BUILD)

# Each sanitizer's tree builds only what it runs: the test binary (which
# brings the plug-ins, the host program and the player), no benchmark; the
# valgrind tree only the host program and the plug-ins.
test: build
	$(STAGE) tests sh -c 'cd $(BUILD) && ctest --output-on-failure -j $(JOBS)'
	$(STAGE) asan-build sh -c 'cmake -S . -B $(ASAN_BUILD) $(SAN_FLAGS) -DSANITIZE=ON >/dev/null && \
		cmake --build $(ASAN_BUILD) -j $(JOBS) --target movora_tests'
	rm -rf $(SAN_LOGS) && mkdir -p $(SAN_LOGS)
	$(STAGE) asan-tests sh -c 'cd $(ASAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)'
	@if [ -n "$$(ls -A $(SAN_LOGS))" ]; then cat $(SAN_LOGS)/*; echo "sanitizer reports in $(SAN_LOGS)"; exit 1; fi
	$(STAGE) tsan-build sh -c 'cmake -S . -B $(TSAN_BUILD) $(SAN_FLAGS) -DTSAN=ON >/dev/null && \
		cmake --build $(TSAN_BUILD) -j $(JOBS) --target movora_tests'
	rm -rf $(TSAN_LOGS) && mkdir -p $(TSAN_LOGS)
	$(STAGE) tsan-tests sh -c 'cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)'
	@if [ -n "$$(ls -A $(TSAN_LOGS))" ]; then cat $(TSAN_LOGS)/*; echo "ThreadSanitizer reports in $(TSAN_LOGS)"; exit 1; fi
	$(STAGE) fuzz sh scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)
	$(STAGE) valgrind-build sh -c 'cmake -S . -B $(VALGRIND_BUILD) -DFILM_STREAM=OFF -DBENCH=OFF >/dev/null && \
		cmake --build $(VALGRIND_BUILD) -j $(JOBS) --target stbhost movora discwatch'
	$(STAGE) valgrind-session sh scripts/valgrind_session.sh $(VALGRIND_BUILD)
	@echo "Stage times:"; cat $(STAGE_TIMES)

# The target's libraries are built once into $(PPC_BUILD)/deps and kept.
test-ppc: deps
	sh scripts/ppc/deps.sh
	JOBS=$(JOBS) sh scripts/ppc/build-deps.sh $(PPC_BUILD)/deps
	JOBS=$(JOBS) sh scripts/ppc/build.sh $(PPC_BUILD)
	JOBS=$(JOBS) sh scripts/ppc/test.sh $(PPC_BUILD)

# The web front-end's figures (latency, bytes per picture, idle CPU) need
# chromium: they are left out with a note where it is missing.
bench: build
	@sh bench/make_film_dvd.sh $(BUILD)/film_dvd || echo "the player's film figures use the small menu disc"
	@sh fixtures/make_player_discs.sh $(BUILD)/player_discs seamless motion_menu ntsc_film interlaced || echo "the player's seamless and NTSC figures are skipped"
	MOVORA_FILM_DVD=$$( [ -f $(BUILD)/film_dvd/VIDEO_TS/VIDEO_TS.IFO ] && cd $(BUILD) && echo $$PWD/film_dvd ) $(BUILD)/movora_bench
	@if [ -x /usr/bin/chromium ] && [ -d node_modules/puppeteer-core ]; then node bench/web_latency.js $(BUILD); \
		if [ -f $(BUILD)/film_dvd/VIDEO_TS/VIDEO_TS.IFO ]; then node bench/web_film.js $(BUILD) $(BUILD)/film_dvd; \
			if [ -x /usr/bin/firefox-esr ]; then node bench/web_film.js --engine=firefox $(BUILD) $(BUILD)/film_dvd; fi; fi; \
	else echo "bench/web_latency.js skipped: chromium or node_modules missing (make deps)"; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(VALGRIND_BUILD) $(FUZZ_BUILD) $(PPC_BUILD)
