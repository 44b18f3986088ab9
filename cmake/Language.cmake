# The language archive of Corvalis (resource 111 BIN): english.txt and one
# generated file per language of the translation table, zipped reproducibly.
set(TERVANE_TRANSLATIONS ${PROJECT_SOURCE_DIR}/src/contextmenu/lang/translations.txt)
set(TERVANE_LANGUAGE_DIR ${CMAKE_BINARY_DIR}/generated/lang/files)
set(TERVANE_LANGUAGE_ZIP ${CMAKE_BINARY_DIR}/generated/lang/lang.zip)

# The file names are the archive entries the table declares; a change of the
# table configures again, so that the list below follows it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TERVANE_TRANSLATIONS})
file(STRINGS ${TERVANE_TRANSLATIONS} declarations REGEX "^language\t" ENCODING UTF-8)
set(TERVANE_LANGUAGE_FILES)
foreach(declaration IN LISTS declarations)
  string(REPLACE "\t" ";" fields "${declaration}")
  list(GET fields 2 entry)
  list(APPEND TERVANE_LANGUAGE_FILES ${TERVANE_LANGUAGE_DIR}/${entry})
endforeach()

add_custom_command(OUTPUT ${TERVANE_LANGUAGE_FILES}
  COMMAND ${TERVANE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/gen_language_files.py
          ${TERVANE_ENGLISH_TXT} ${TERVANE_TRANSLATIONS} ${TERVANE_LANGUAGE_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen_language_files.py ${TERVANE_TRANSLATIONS} ${TERVANE_ENGLISH_TXT}
  COMMENT "Generating the language files"
  VERBATIM)
tervane_add_zip(${TERVANE_LANGUAGE_ZIP} FILES ${TERVANE_ENGLISH_TXT} ${TERVANE_LANGUAGE_FILES})
tervane_rc_embed(Corvalis ${PROJECT_SOURCE_DIR}/src/contextmenu/Language.rc ${TERVANE_LANGUAGE_ZIP})
