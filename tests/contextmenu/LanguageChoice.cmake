# The language choice, one process per UI language: the UI language of a Wine
# process follows LC_ALL of its Unix environment. Each scenario: LC_ALL, the
# UI language it gives, the archive entry the user gets.
target_link_libraries(${TEST_TARGET} PRIVATE GTest::gtest_main)
set(scenarios
  "de_DE.UTF-8|de-DE|German!de.txt"        # no entry has deDE, one has de
  "pt_BR.UTF-8|pt-BR|Portuguese (Brazil)!ptBR.txt"
  "es_ES.UTF-8|es-ES|Spanish (Traditional)!esES.txt"
  "zh_CN.UTF-8|zh-CN|Chinese (China)!zhCN.txt"
  "fr_CA.UTF-8|fr-CA|French!fr.txt"
  "nl_NL.UTF-8|nl-NL|Dutch!nl.txt"
  "it_IT.UTF-8|it-IT|Italian!it.txt"
  "ja_JP.UTF-8|ja-JP|Japanese!ja.txt"
  "ko_KR.UTF-8|ko-KR|Korean!ko.txt"
  "ru_RU.UTF-8|ru-RU|Russian!ru.txt"
  "pt_PT.UTF-8|pt-PT|English"              # neither ptPT nor pt
  "es_MX.UTF-8|es-MX|English"
  "zh_TW.UTF-8|zh-TW|English"
  "sv_SE.UTF-8|sv-SE|English"
  "en_US.UTF-8|en-US|English"
  "en_GB.UTF-8|en-GB|English"
  "en_AU.UTF-8|en-AU|English"
  "C|en-US|English")
foreach(scenario IN LISTS scenarios)
  string(REPLACE "|" ";" fields "${scenario}")
  list(GET fields 0 locale)
  list(GET fields 1 ui)
  list(GET fields 2 file)
  set(name "${CMAKE_SYSTEM_PROCESSOR}:LanguageChoice.${ui}")
  if(locale STREQUAL "C")
    set(name "${name}-C")
  endif()
  add_test(NAME ${name} COMMAND ${TERVANE_EMULATOR} $<TARGET_FILE:${TEST_TARGET}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "LC_ALL=${locale};TERVANE_UI_LANGUAGE=${ui};TERVANE_LANGUAGE_FILE=${file}"
    TIMEOUT 120
    RESOURCE_LOCK machine)
endforeach()
