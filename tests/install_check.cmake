# Installs the build into a scratch prefix and checks that kex lands in its bin folder and runs.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
if(NOT EXISTS "${PREFIX}/bin/kex")
  message(FATAL_ERROR "kex is not installed in ${PREFIX}/bin")
endif()
execute_process(COMMAND "${PREFIX}/bin/kex" -silent -- INPUT_FILE /dev/null RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed kex ends with status ${rc}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
