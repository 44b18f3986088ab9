# The tool shares the calls' fixtures with the tests, which assert through GoogleTest.
target_link_libraries(${TEST_TARGET} PRIVATE GTest::gtest)
