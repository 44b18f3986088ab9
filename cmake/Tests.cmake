include(GoogleTest)

set(TERVANE_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-run.in ${TERVANE_EMULATOR}
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)

# Test programs: every tests/<dir>/*_test.cpp is one GoogleTest program named
# test_<dir>_<file>; every *_tool.cpp is a plain program that tests start.
# A test directory links what its source directory belongs to.
function(tervane_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  file(GLOB tools CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_tool.cpp)
  string(REPLACE "/" "_" prefix "${dir}")
  foreach(src IN LISTS tests tools)
    get_filename_component(stem ${src} NAME_WE)
    set(target test_${prefix}_${stem})
    if(src MATCHES "_tool\\.cpp$")
      string(REGEX REPLACE "_tool$" "" stem ${stem})
      set(target tool_${stem})
      add_executable(${target} ${src})
    else()
      add_executable(${target} ${src})
      set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${TERVANE_EMULATOR})
      target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
      gtest_discover_tests(${target}
        TEST_PREFIX "${CMAKE_SYSTEM_PROCESSOR}:"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 180
        PROPERTIES TIMEOUT 120)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARGN})
    target_link_options(${target} PRIVATE ${STATIC_RUNTIME})
    if(dir MATCHES "^(shellext|contextmenu|overlay)")
      add_dependencies(${target} Corvalis Emberlyn)
    endif()
  endforeach()
endfunction()

set(CORE_LIBS tervane_core corvalis_core minizip)
tervane_tests(core ${CORE_LIBS})
tervane_tests(util ${CORE_LIBS})
tervane_tests(util/string ${CORE_LIBS})
tervane_tests(fs/util ${CORE_LIBS})
tervane_tests(shellext corvalis_objs ${CORE_LIBS} tervane_shellext)
tervane_tests(contextmenu corvalis_objs ${CORE_LIBS} tervane_shellext)
tervane_tests(overlay emberlyn_objs tervane_shellext tervane_core)
