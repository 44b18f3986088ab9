# The fuzzer carries the language archive of Corvalis as it is built, so that
# its files seed the language readers.
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/fuzz.rc ${TERVANE_LANGUAGE_ZIP})
