# pagelark_test(<name> LABEL <label> SOURCES ... LIBS ...)
# One GoogleTest binary registered with CTest; the tests run from the
# binary folder so that the program folder is build/bin as in production.
function(pagelark_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/own_registry.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} pagelark_testkit GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE PAGELARK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             PAGELARK_BIN="${PAGELARK_BIN}")
  include(GoogleTest)
  # Each test keeps its windows and clipboard to itself unless it points
  # PAGELARK_DESKTOP at a desktop folder of its own.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PAGELARK_BIN}
                       PROPERTIES LABELS ${T_LABEL} TIMEOUT 300
                                  ENVIRONMENT "PAGELARK_DESKTOP=off"
                       DISCOVERY_TIMEOUT 60)
endfunction()

# Sources of one folder, found again whenever a file is added.
function(pagelark_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
