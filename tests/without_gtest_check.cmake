# Configures the tree with every installed package hidden from CMake, as on a machine without
# GoogleTest: the configure succeeds, and building everything and running the tests both fail
# with the line that names what is missing.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${SCRATCH}" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_FIND_ROOT_PATH=/nonexistent
                        -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
                        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
                        -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the configure without GoogleTest failed:\n${out}")
endif()

set(line "GoogleTest not found: the tests need it")
# The stand-in target alone: building everything would compile kex, which the other tests use.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${SCRATCH}" --target googletest_missing
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(FIND "${out}" "${line}" at)
if(rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the build without GoogleTest ended with ${rc}:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${SCRATCH}" --output-on-failure
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(FIND "${out}" "${line}" at)
if(rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the tests without GoogleTest ended with ${rc}:\n${out}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
