# The two set-up commands: `make test` and `make demo`.
JOBS ?= $(shell nproc)

.PHONY: deps test demo tsan release bench fuzz clean

deps:
	./tools/install-deps.sh

test: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Every benchmark program, 5 repetitions in random interleaving, then one table of ratios
# (bench/pairs.txt). BENCH_REPS and BENCH_FILTER (a program name part) narrow it.
BENCH_REPS ?= 5
BENCH_FILTER ?=
bench: release
	python3 tools/bench-table.py build/release --repetitions $(BENCH_REPS) --filter "$(BENCH_FILTER)"

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	ctest --preset fuzz

# Builds the player and the embedded demo game (scripts packed, bundle built), then runs it;
# everything the run writes goes under build/release/examples/demo/out/ (printed at the end).
demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target vask-player vask-demo vask-gameserver
	rm -rf build/release/examples/demo/out
	build/release/apps/gameserver/vask-gameserver --background --scenario examples/demo/server/scenario.json --port-file build/release/examples/demo/out/gameserver.json --record build/release/examples/demo/out/gameserver-record.jsonl --http build/release/examples/demo/web
	build/release/apps/player/vask-player $(PLAYER_FLAGS) --persistent build/release/examples/demo/out --audio-out build/release/examples/demo/out/demo-mix.wav \
	  --input examples/demo/input.txt --capture 37:build/release/examples/demo/out/controls-37.png \
	  --capture 60:build/release/examples/demo/out/controls-60.png --capture 119:build/release/examples/demo/out/turn-119.png \
	  --capture 123:build/release/examples/demo/out/turn-123.png --capture 140:build/release/examples/demo/out/turn-140.png \
	  --capture 100:build/release/examples/demo/out/scroll-100.png \
	  --capture 1:build/release/examples/demo/out/screen-1.png --capture 4:build/release/examples/demo/out/screen-4.png \
	  --capture 20:build/release/examples/demo/out/effects-20.png --capture 40:build/release/examples/demo/out/effects-40.png \
	  --capture 80:build/release/examples/demo/out/effects-80.png \
	  --capture 70:build/release/examples/demo/out/particles-70.png --capture 108:build/release/examples/demo/out/window-108.png \
	  --capture 8:build/release/examples/demo/out/banner-8.png --capture 12:build/release/examples/demo/out/banner-12.png \
	  --capture 30:build/release/examples/demo/out/banner-30.png \
	  --capture 212:build/release/examples/demo/out/sort-212.png --capture 232:build/release/examples/demo/out/sort-232.png \
	  --capture 31:build/release/examples/demo/out/chat-31.png \
	  --capture 76:build/release/examples/demo/out/wraplist-76.png --capture 90:build/release/examples/demo/out/wraplist-90.png \
	  --capture 33:build/release/examples/demo/out/marks-33.png \
	  --capture 99:build/release/examples/demo/out/limits-99.png \
	  --capture 290:build/release/examples/demo/out/tutorial-290.png \
	  build/release/examples/demo; \
	rc=$$?; build/release/apps/gameserver/vask-gameserver --stop --port-file build/release/examples/demo/out/gameserver.json; exit $$rc

clean:
	rm -rf build
