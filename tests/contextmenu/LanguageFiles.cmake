# Small language archives for the language-file tests (resources 111-113).
set(fixtures ${TEST_DATA_DIR}/languages.zip ${TEST_DATA_DIR}/names.zip ${TEST_DATA_DIR}/noenglish.zip)
add_custom_command(OUTPUT ${fixtures}
  COMMAND ${TERVANE_PYTHON} ${TEST_SOURCE_DIR}/make_language_fixtures.py ${TEST_DATA_DIR}
  DEPENDS ${TEST_SOURCE_DIR}/make_language_fixtures.py ${PROJECT_SOURCE_DIR}/scripts/make_zip.py
  COMMENT "Making the test language archives"
  VERBATIM)
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/LanguageFiles.rc ${fixtures})
