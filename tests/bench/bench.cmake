# The benchmark program: its parts besides the tool's own source, the two
# libraries it loads from bin/, and one short run as a test so that it keeps
# building and running. The short run judges no timing.
file(GLOB bench_parts CONFIGURE_DEPENDS ${TEST_SOURCE_DIR}/*.cpp)
list(FILTER bench_parts EXCLUDE REGEX "_tool\\.cpp$")
target_sources(${TEST_TARGET} PRIVATE ${bench_parts})
add_dependencies(${TEST_TARGET} Corvalis Emberlyn)

add_test(NAME "${CMAKE_SYSTEM_PROCESSOR}:Bench.ShortRun"
         COMMAND ${TERVANE_EMULATOR} $<TARGET_FILE:${TEST_TARGET}> --short)
# It sets the overlay and log switches and announces the agent's pipe.
set_tests_properties("${CMAKE_SYSTEM_PROCESSOR}:Bench.ShortRun" PROPERTIES
                     TIMEOUT 300 RESOURCE_LOCK machine)
