# Sources are picked up by directory, as the layout assigns them.
function(tervane_object_library name)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "${TERVANE_EXCLUDE_${name}}")
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${stub} "")
    set(sources ${stub})
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${SYSTEM_LIBS})
endfunction()

# The zip archive and the resource data serve Corvalis only: Emberlyn links no zlib.
set(CORVALIS_ONLY_CORE "/(ZipArchive|ResourceData|MemoryStream|BuiltinStrings)[^/]*\\.cpp$")
set(TERVANE_EXCLUDE_tervane_core "${CORVALIS_ONLY_CORE}")
tervane_object_library(tervane_core core util util/string fs/util)

file(GLOB corvalis_core_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/util/*.cpp)
list(FILTER corvalis_core_sources INCLUDE REGEX "${CORVALIS_ONLY_CORE}")
if(NOT corvalis_core_sources)
  file(WRITE ${CMAKE_BINARY_DIR}/empty_corvalis_core.cpp "")
  set(corvalis_core_sources ${CMAKE_BINARY_DIR}/empty_corvalis_core.cpp)
endif()
add_library(corvalis_core OBJECT ${corvalis_core_sources})
target_include_directories(corvalis_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvalis_core PUBLIC minizip ${SYSTEM_LIBS})

# Build-time generators are python3 scripts (scripts/setup installs it).
find_program(TERVANE_PYTHON NAMES python3 REQUIRED)

# Makes the zip archive `output` at build time from `FILES`, each entry named
# by its file name, in the order given, with fixed dates and attributes so that
# the same files always give the same bytes.
function(tervane_add_zip output)
  cmake_parse_arguments(PARSE_ARGV 1 ZIP "" "" "FILES")
  add_custom_command(OUTPUT ${output}
    COMMAND ${TERVANE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/make_zip.py ${output} ${ZIP_FILES}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make_zip.py ${ZIP_FILES}
    COMMENT "Making ${output}"
    VERBATIM)
endfunction()

# Lets the resource script `rc` of `target` embed `files` (generated ones
# included) by their bare names: windres finds them on the resource include
# path, the files are made before the target, and the resource object is
# rebuilt when one of them changes.
function(tervane_rc_embed target rc)
  set(dirs)
  foreach(file IN LISTS ARGN)
    get_filename_component(dir ${file} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  target_sources(${target} PRIVATE ${ARGN})
  target_include_directories(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:${dirs}>")
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${ARGN})
endfunction()

# The built-in English texts and the english.txt of the language archive come
# from one table, so that the two always hold the same strings.
set(TERVANE_STRING_TABLE ${PROJECT_SOURCE_DIR}/src/contextmenu/lang/strings.txt)
set(TERVANE_BUILTIN_TEXT_CPP ${CMAKE_BINARY_DIR}/generated/util/BuiltinEnglishText.cpp)
set(TERVANE_ENGLISH_TXT ${CMAKE_BINARY_DIR}/generated/lang/english.txt)
add_custom_command(OUTPUT ${TERVANE_BUILTIN_TEXT_CPP} ${TERVANE_ENGLISH_TXT}
  COMMAND ${TERVANE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/gen_builtin_strings.py
          ${TERVANE_STRING_TABLE} ${TERVANE_BUILTIN_TEXT_CPP} ${TERVANE_ENGLISH_TXT}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen_builtin_strings.py ${TERVANE_STRING_TABLE}
  COMMENT "Generating the built-in English texts"
  VERBATIM)
target_sources(corvalis_core PRIVATE ${TERVANE_BUILTIN_TEXT_CPP})

# The entry and the runtime preparation belong to a library's own image (the
# preparation needs the malloc wrapper of its link); test programs and test
# libraries that link the frame leave them out.
set(TERVANE_LIBRARY_ONLY_SOURCES
    ${PROJECT_SOURCE_DIR}/src/shellext/DllMain.cpp
    ${PROJECT_SOURCE_DIR}/src/shellext/ExceptionRuntime.cpp)
set(TERVANE_EXCLUDE_tervane_shellext "/(DllMain|ExceptionRuntime)\\.cpp$")
set(TERVANE_EXCLUDE_corvalis_objs "^$")
set(TERVANE_EXCLUDE_emberlyn_objs "^$")
tervane_object_library(tervane_shellext shellext)
tervane_object_library(corvalis_objs contextmenu)
tervane_object_library(emberlyn_objs overlay)
target_link_libraries(corvalis_objs PUBLIC corvalis_core tervane_shellext tervane_core)
target_link_libraries(emberlyn_objs PUBLIC tervane_shellext tervane_core)

# The two deliverables. Exports come from a .def file so that x86 names are
# undecorated; resources from the library's .rc file.
function(tervane_dll name dir objs)
  file(GLOB rc CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.rc)
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/src/${dir}/${name}.def ${rc}
              ${TERVANE_LIBRARY_ONLY_SOURCES})
  target_link_libraries(${name} PRIVATE ${objs} ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  target_link_options(${name} PRIVATE ${STATIC_RUNTIME} -Wl,--enable-stdcall-fixup -Wl,--wrap=malloc)
endfunction()

tervane_dll(Corvalis contextmenu corvalis_objs corvalis_core tervane_shellext tervane_core minizip)
tervane_dll(Emberlyn overlay emberlyn_objs tervane_shellext tervane_core)
include(cmake/Icons.cmake)
include(cmake/Language.cmake)
include(cmake/MenuIcons.cmake)
