# A German process: Wine takes the UI language from the Unix locale of the
# process it starts, and the tool started from it inherits that locale. The
# tests are listed only when ctest runs, so the property is set from a ctest
# script that comes after their discovery.
set(german_environment ${TEST_DATA_DIR}/environment.cmake)
file(WRITE ${german_environment}
     "set_tests_properties(\${${TEST_TARGET}_TESTS} PROPERTIES ENVIRONMENT LC_ALL=de_DE.UTF-8)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${german_environment})
