# The host is a test of its own: it checks every line of its report against
# the sample folder and exits non-zero on a difference. It runs once per UI
# language below, which comes to a Wine process from LC_ALL of its Unix
# environment: English; German, a language chosen by its language alone;
# Portuguese (Brazil) and Chinese (China), chosen by language and region, the
# latter and Russian from files with a byte-order mark; Portuguese (Portugal),
# which the library has no texts for, so it shows English. Every run installs
# the libraries into the prefix, so they take the machine lock like the other
# tests of the libraries.
foreach(run IN ITEMS "English|C|en-US" "German|de_DE.UTF-8|de-DE"
                     "PortugueseBrazil|pt_BR.UTF-8|pt-BR" "ChineseChina|zh_CN.UTF-8|zh-CN"
                     "Russian|ru_RU.UTF-8|ru-RU" "PortuguesePortugal|pt_PT.UTF-8|pt-PT")
  string(REPLACE "|" ";" run "${run}")
  list(GET run 0 language)
  list(GET run 1 locale)
  list(GET run 2 tag)
  set(folder ${TEST_DATA_DIR}/${language})
  file(MAKE_DIRECTORY ${folder})
  set(name "${CMAKE_SYSTEM_PROCESSOR}:ExplorerHost.${language}")
  add_test(NAME ${name}
           COMMAND ${TERVANE_EMULATOR} $<TARGET_FILE:${TEST_TARGET}> --expect-ui-language ${tag}
           WORKING_DIRECTORY ${folder})
  set_tests_properties(${name} PROPERTIES
                       RESOURCE_LOCK machine TIMEOUT 300 ENVIRONMENT "LC_ALL=${locale}")
endforeach()
