# Test archives of the zip archive tests: one made from text files as the
# language archive is, one of unusual and damaged entries.
set(zipdata ${TEST_SOURCE_DIR}/zipdata)
tervane_add_zip(${TEST_DATA_DIR}/main.zip
  FILES ${zipdata}/english.txt ${zipdata}/German!de.txt ${zipdata}/empty.txt)
add_custom_command(OUTPUT ${TEST_DATA_DIR}/special.zip
  COMMAND ${TERVANE_PYTHON} ${TEST_SOURCE_DIR}/make_zip_fixtures.py ${TEST_DATA_DIR}/special.zip
  DEPENDS ${TEST_SOURCE_DIR}/make_zip_fixtures.py ${PROJECT_SOURCE_DIR}/scripts/make_zip.py
  COMMENT "Making ${TEST_DATA_DIR}/special.zip"
  VERBATIM)
tervane_rc_embed(${TEST_TARGET} ${TEST_SOURCE_DIR}/ZipArchive.rc
  ${TEST_DATA_DIR}/main.zip ${TEST_DATA_DIR}/special.zip ${zipdata}/english.txt ${zipdata}/empty.txt)
