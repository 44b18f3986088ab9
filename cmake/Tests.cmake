include(GoogleTest)

set(TERVANE_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-run.in ${TERVANE_EMULATOR}
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)

# Test programs, by file name under tests/<dir>/:
#   <stem>_test.cpp  a GoogleTest program test_<dir>_<stem>_test (ctest names "<cpu>:Suite.Case")
#   <stem>_tool.cpp  a plain program tool_<stem>.exe that tests start
#   <stem>_dll.cpp   a test library <stem>.dll (exports from <stem>_dll.def when present)
#   <stem>.rc        resources compiled into the program or library of the same stem
#   <stem>.cmake     build steps of that program's or library's own test data (or the
#                    test runs of a tool that checks itself),
#                    included with TEST_TARGET, TEST_SOURCE_DIR and TEST_DATA_DIR
#                    (a build-tree folder of its own) set; see tervane_rc_embed
# Everything lands in bin/, next to the two deliverables. A test directory links
# what its source directory belongs to. Tests of the frame and the two libraries
# share machine state (HKLM, the log file, the agent's mutexes), so they run one
# at a time; the core tests run in parallel.
function(tervane_tests dir)
  file(GLOB sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp
       ${PROJECT_SOURCE_DIR}/tests/${dir}/*_tool.cpp
       ${PROJECT_SOURCE_DIR}/tests/${dir}/*_dll.cpp)
  string(REPLACE "/" "_" prefix "${dir}")
  set(programs)
  set(helpers)
  foreach(src IN LISTS sources)
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(srcdir ${src} DIRECTORY)
    string(REGEX REPLACE "_(test|tool|dll)$" "" base ${stem})
    set(extra)
    if(EXISTS ${srcdir}/${base}.rc)
      list(APPEND extra ${srcdir}/${base}.rc)
    endif()
    if(src MATCHES "_tool\\.cpp$")
      set(target tool_${base})
      add_executable(${target} ${src} ${extra})
      list(APPEND helpers ${target})
    elseif(src MATCHES "_dll\\.cpp$")
      set(target ${base})
      if(EXISTS ${srcdir}/${stem}.def)
        list(APPEND extra ${srcdir}/${stem}.def)
      endif()
      add_library(${target} SHARED ${src} ${extra})
      list(APPEND helpers ${target})
      set_target_properties(${target} PROPERTIES PREFIX "")
      target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    else()
      set(target test_${prefix}_${stem})
      add_executable(${target} ${src} ${extra})
      list(APPEND programs ${target})
      set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${TERVANE_EMULATOR})
      target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
      set(props TIMEOUT 120)
      if(dir MATCHES "^(shellext|contextmenu|overlay|e2e|oom)")
        list(APPEND props RESOURCE_LOCK machine)
      endif()
      gtest_discover_tests(${target}
        TEST_PREFIX "${CMAKE_SYSTEM_PROCESSOR}:"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 180
        PROPERTIES ${props})
    endif()
    if(EXISTS ${srcdir}/${base}.cmake)
      set(TEST_TARGET ${target})
      set(TEST_SOURCE_DIR ${srcdir})
      set(TEST_DATA_DIR ${CMAKE_BINARY_DIR}/testdata/${target})
      include(${srcdir}/${base}.cmake)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARGN})
    target_link_options(${target} PRIVATE ${STATIC_RUNTIME})
    if(dir MATCHES "^(shellext|contextmenu|overlay|e2e|oom)")
      add_dependencies(${target} Corvalis Emberlyn)
    endif()
  endforeach()
  # The tools and test libraries of a directory are built with its test programs.
  foreach(program IN LISTS programs)
    if(helpers)
      add_dependencies(${program} ${helpers})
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
# The out-of-memory tests drive the built libraries; the product objects only lend the fixtures their helpers.
tervane_tests(oom corvalis_objs ${CORE_LIBS} tervane_shellext)
# The host of the end-to-end run knows the libraries only through the registry and COM.
tervane_tests(e2e ${SYSTEM_LIBS})
tervane_tests(bench corvalis_objs ${CORE_LIBS} tervane_shellext)
tervane_tests(fuzz corvalis_objs ${CORE_LIBS} tervane_shellext)
