# The commands of the README: `make demo`, `make test`, `make bench`, `make sanitize`, `make fuzz`.
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS  ?= $(shell nproc)
XVFB  := xvfb-run -a -s "-screen 0 1280x1024x24 -wr"

.PHONY: deps build test demo bench sanitize fuzz clean

# The whole suite, the programs it starts included, under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build of its own; any finding fails the test it occurs in.
SANITIZE_BUILD ?= build-sanitize
# nonnull-attribute alone may recover, so that ubsan.supp can pass over the one finding in a
# library header; halt_on_error still ends the program at any other, in our code above all.
SANITIZE_FLAGS := -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all \
                  -fsanitize-recover=nonnull-attribute
SANITIZE_KEEP_LOADED := $(SANITIZE_BUILD)/libkeep_libraries_loaded.so
SANITIZE_ENV := LD_PRELOAD=$(abspath $(SANITIZE_KEEP_LOADED)) \
                ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:verify_asan_link_order=0 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitize/lsan.supp:print_suppressions=0 \
                UBSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitize/ubsan.supp:print_stacktrace=1:halt_on_error=1

deps:
	@bash tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && $(XVFB) ctest --output-on-failure -j $(JOBS)

demo: build
	@bash tools/demo.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $(XVFB) $$b || exit 1; done

sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="$(SANITIZE_FLAGS)" \
	       -DCMAKE_C_FLAGS_SANITIZE="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cc -shared -fPIC -o $(SANITIZE_KEEP_LOADED) tools/sanitize/keep_libraries_loaded.c
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) $(XVFB) ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS on inputs up to 4 KiB, from the seeds and what earlier
# runs found interesting; a crash, sanitizer report or timeout fails with the input kept
# in $(FUZZ_BUILD)/findings/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := config_fuzz road_extract_fuzz ros2_decoders_fuzz velodyne_packet_fuzz nmea_sentence_fuzz \
                pcd_fuzz ply_fuzz lzf_fuzz kitti_bin_fuzz timestamps_fuzz oxts_fuzz positions_fuzz

fuzz:
	@bash tools/install-deps.sh fuzz
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/findings
	@for t in $(FUZZ_TARGETS); do \
	  echo "== $$t for $(FUZZ_SECONDS) s"; mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/fuzz/ubsan.supp \
	  $(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$$t || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
