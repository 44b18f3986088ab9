# The benchmark program: its parts besides the tool's own source, the two
# libraries it loads from bin/, and one short run as a test so that it keeps
# building and running. The short run judges no timing.
file(GLOB bench_parts CONFIGURE_DEPENDS ${TEST_SOURCE_DIR}/*.cpp)
list(FILTER bench_parts EXCLUDE REGEX "_tool\\.cpp$")
target_sources(${TEST_TARGET} PRIVATE ${bench_parts})
add_dependencies(${TEST_TARGET} Corvalis Emberlyn)

# The two libraries once more, with the reader of folder records and status
# streams as it was before it took their size from the handle it reads
# through (landed/BencodedRecord.cpp in place of the one in src/), so that
# the benchmark times before and after in the same rounds. Everything else
# is the same objects, resources and exports.
function(tervane_landed_dll name dll)
  get_target_property(sources ${dll} SOURCES)
  get_target_property(includes ${dll} INCLUDE_DIRECTORIES)
  get_target_property(options ${dll} LINK_OPTIONS)
  add_library(${name} SHARED ${sources} ${TEST_SOURCE_DIR}/landed/BencodedRecord.cpp)
  foreach(objects IN LISTS ARGN)
    target_sources(${name} PRIVATE
      "$<FILTER:$<TARGET_OBJECTS:${objects}>,EXCLUDE,/BencodedRecord\\.cpp\\.obj$>")
  endforeach()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src "${includes}")
  target_link_libraries(${name} PRIVATE ${SYSTEM_LIBS} minizip)
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_options(${name} PRIVATE ${options})
  add_dependencies(${TEST_TARGET} ${name})
endfunction()
tervane_landed_dll(Corvalis_landed Corvalis corvalis_objs corvalis_core tervane_shellext tervane_core)
tervane_landed_dll(Emberlyn_landed Emberlyn emberlyn_objs tervane_shellext tervane_core)

add_test(NAME "${CMAKE_SYSTEM_PROCESSOR}:Bench.ShortRun"
         COMMAND ${TERVANE_EMULATOR} $<TARGET_FILE:${TEST_TARGET}> --short)
# It sets the overlay and log switches and announces the agent's pipe.
set_tests_properties("${CMAKE_SYSTEM_PROCESSOR}:Bench.ShortRun" PROPERTIES
                     TIMEOUT 300 RESOURCE_LOCK machine)
