# Configures the project with service addresses that must be refused and with ones that must
# be taken. Usage: cmake -DSOURCE_DIR=<src> -DWORK_DIR=<scratch> -DGENERATOR=<gen> -P ServiceUrlCheck.cmake
cmake_policy(VERSION 3.25)

set(refused
  "http://screening.example.com"
  "https://user:pw@screening.example.com"
  "https://screening.example.com@evil.example"
  "https:// x"
  "https://screening.example.com/a b"
  "https://"
  "https://screening.example.com:0"
  "https://screening.example.com?x=1")
set(accepted
  "https://screening.example.com"
  "https://screening.example.com:8443/api")
set(failures "")
set(index 0)
foreach(kind refused accepted)
  foreach(url IN LISTS ${kind})
    math(EXPR index "${index} + 1")
    set(dir "${WORK_DIR}/${index}")
    file(REMOVE_RECURSE "${dir}")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${dir}" -G "${GENERATOR}" "-DTOLVA_SERVICE_URL=${url}"
              -DTOLVA_BUILD_TESTS=OFF -DTOLVA_BUILD_BENCH=OFF
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\n" " " err "${err}")
    string(REGEX REPLACE " +" " " err "${err}")
    if(kind STREQUAL "refused")
      if(status EQUAL 0)
        list(APPEND failures "configured with \"${url}\"")
      elseif(NOT err MATCHES "TOLVA_SERVICE_URL \"[^\"]*\" is refused: the service address must be https:// followed by a host")
        list(APPEND failures "\"${url}\" refused without the message: ${err}")
      endif()
    elseif(NOT status EQUAL 0)
      list(APPEND failures "\"${url}\" refused: ${err}")
    endif()
    file(REMOVE_RECURSE "${dir}")
  endforeach()
endforeach()
if(failures)
  string(JOIN "\n" report ${failures})
  message(FATAL_ERROR "${report}")
endif()
