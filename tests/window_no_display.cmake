# Runs the window program with no display in its environment: one line on
# standard error and a non-zero status, not Qt's abort.
#   cmake -DORMELO=path/to/ormelo -P window_no_display.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          ${ORMELO}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 30)
if(NOT status MATCHES "^[0-9]+$" OR status EQUAL 0)
  message(FATAL_ERROR "expected a non-zero exit status, got '${status}'; stderr: ${err}")
endif()
if(NOT err MATCHES "^ormelo: [^\n]+\n$")
  message(FATAL_ERROR "expected one line on stderr, got: '${err}'")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "expected nothing on stdout, got: '${out}'")
endif()
