# Runs the window program where no window can open: with no display in its
# environment, and with a display that no server answers. Each must give one
# line on standard error and a non-zero status, not Qt's abort.
#   cmake -DORMELO=path/to/ormelo -P window_no_display.cmake
set(cases
    "--unset=DISPLAY"
    # No X server listens on so high a display number.
    "DISPLAY=:64999")
foreach(display IN LISTS cases)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM ${display}
            ${ORMELO}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 30)
  if(NOT status MATCHES "^[0-9]+$" OR status EQUAL 0)
    message(FATAL_ERROR "${display}: expected a non-zero exit status, got '${status}'; stderr: ${err}")
  endif()
  if(NOT err MATCHES "^ormelo: [^\n]+\n$")
    message(FATAL_ERROR "${display}: expected one line on stderr, got: '${err}'")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${display}: expected nothing on stdout, got: '${out}'")
  endif()
endforeach()
