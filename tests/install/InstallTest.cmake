# Installs the build into an empty prefix and checks that exactly the program arrived, in
# bin/, and that it runs from there.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P InstallTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL "bin;bin/tolva-cli")
  message(FATAL_ERROR "expected exactly bin/tolva-cli under the prefix, found: ${installed}")
endif()

execute_process(COMMAND "${PREFIX}/bin/tolva-cli" version
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "\n" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the installed tolva-cli version gave status ${status}, output '${output}', errors '${errors}'")
endif()
file(REMOVE_RECURSE "${PREFIX}")
