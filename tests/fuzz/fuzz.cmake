# The fuzzer carries the language archive of Corvalis as it is built, so that
# its files seed the language readers.
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/fuzz.rc ${TERVANE_LANGUAGE_ZIP})

# The fuzzer's own heap puts every block against a guard page: the C heap
# functions of everything linked into it are wrapped (GuardedHeap.cpp replaces
# operator new and delete). The libraries and the other programs keep theirs.
if(TEST_TARGET STREQUAL "tool_fuzz")
  target_sources(${TEST_TARGET} PRIVATE ${TEST_SOURCE_DIR}/GuardedHeap.cpp)
  target_link_options(${TEST_TARGET} PRIVATE
    -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc -Wl,--wrap=free)
endif()
