# Runs window_test on a real X server (Xvfb), where the titles and fonts are
# the ones an X11 desktop shows.
#   cmake -DWINDOW_TEST=path/to/window_test -P window_x11.cmake
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  if(DEFINED ENV{CI} OR "$ENV{ORMELO_REQUIRE_TOOLS}" STREQUAL "1")
    message(FATAL_ERROR "xvfb-run not found (Debian: xvfb, xauth)")
  endif()
  message("SKIP: xvfb-run not found (Debian: xvfb, xauth)")
  return()
endif()
# libxkbcommon-x11 passes strndup names that are not NUL-terminated, which
# strndup allows; AddressSanitizer's strict string checks would stop on it.
set(asan "$ENV{ASAN_OPTIONS}")
if(asan)
  string(APPEND asan ":")
endif()
string(APPEND asan "strict_string_checks=0")
set(lsan "$ENV{LSAN_OPTIONS}")
if(lsan)
  string(APPEND lsan ":")
endif()
string(APPEND lsan "suppressions=${CMAKE_CURRENT_LIST_DIR}/window_x11.supp")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=xcb "ASAN_OPTIONS=${asan}" "LSAN_OPTIONS=${lsan}"
          ${XVFB_RUN} -a -s "-screen 0 1024x768x24" ${WINDOW_TEST}
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "window_test on Xvfb: ${status}")
endif()
