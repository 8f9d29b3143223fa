# cmake -DSOURCE_DIR=<root> -P check_layers.cmake
#
# Fails when a library folder includes a header of a folder it may not use.
# The table is the layer graph CONTRIBUTING.md draws; each library's
# target_link_libraries follows it. tests/, bench/ and fuzz/ may use any.

set(ALLOWED_model "")
set(ALLOWED_text "")
set(ALLOWED_patterns "")
set(ALLOWED_sets text)
set(ALLOWED_constraints sets text)
set(ALLOWED_logic model)
set(ALLOWED_search model text patterns sets constraints logic)
set(ALLOWED_optimum model logic)
set(ALLOWED_states model)
set(ALLOWED_io model text logic search optimum)
set(ALLOWED_run model text logic search optimum states io)
set(ALLOWED_cli model text logic search optimum states io run)
set(ALLOWED_app model text logic search optimum states io run)
# The Yosys plugin also includes Yosys's own headers (kernel/, passes/).
set(ALLOWED_yosys model logic optimum states kernel passes)

set(LAYERS model text patterns sets constraints logic search optimum states io run cli app yosys)

# Headers that stay inside their own folder (tests and benchmarks may look).
# A library's subfolders are parts of it: they count as the folder itself.
set(INTERNAL logic/cover.h logic/cover_search.h logic/products.h logic/word_primes.h logic/scratch.h
    search/search_work.h search/search_trace.h run/batch.h optimum/general/pla_search.h
    optimum/costing.h optimum/class_walk/class_table.h optimum/general/search_internal.h
    optimum/general/machine_functions.h optimum/general/lower_bounds.h
    states/state_table.h states/closed_cover.h)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the source tree>")
endif()

set(failures 0)
foreach(layer IN LISTS LAYERS)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" used "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(used STREQUAL layer)
        continue()
      endif()
      list(FIND INTERNAL "${header}" internal)
      if(internal GREATER_EQUAL 0)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        message(SEND_ERROR "${shown}: ${header} is for ${used}/ alone (${line})")
        math(EXPR failures "${failures} + 1")
        continue()
      endif()
      list(FIND LAYERS "${used}" known)
      list(FIND ALLOWED_${layer} "${used}" allowed)
      if(known GREATER_EQUAL 0 AND allowed LESS 0)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        message(SEND_ERROR "${shown}: ${layer}/ may not use ${used}/ (${line})")
        math(EXPR failures "${failures} + 1")
      elseif(known LESS 0 AND allowed LESS 0)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        message(SEND_ERROR "${shown}: includes ${used}/, which is no library folder (${line})")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layer graph")
endif()
message(STATUS "every include keeps to the layer graph")
