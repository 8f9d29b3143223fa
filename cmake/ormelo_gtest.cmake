# GoogleTest for the tests. A native build uses the installed package; a
# cross-build compiles it from its sources (Debian: /usr/src/googletest,
# package googletest), since no package carries it for the target.
set(ORMELO_GTEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, used when cross-compiling")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

if(NOT EXISTS ${ORMELO_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ORMELO_GTEST_SOURCE} "
                      "(Debian: apt-get install googletest, or set ORMELO_GTEST_SOURCE)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORMELO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Third-party code: built without this project's warning options.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
# Newer GoogleTest sources name their targets GTest::... themselves.
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
