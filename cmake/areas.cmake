# An area is a group of routines that is built, tested and measured together. Its exported names, if it has any, are
# listed in exports/<area>.txt.

# ryn_area(<area> [THREADED] [NEEDS <area>...] [SOURCES <file>...] [STANDIN <file>...]
#          [TESTS <file>...] [UNIT_TESTS <file>...] [BENCHMARKS <file>...])
#
# Enters files in an area. Called from a folder of src/; several folders may add to the same area.
#
#   SOURCES     in this folder                  -> <area>_objects, part of the library
#   STANDIN     in standin/                     -> part of the stand-in core
#   TESTS       in this folder's twin in tests/ -> <area>_test, which calls the built library
#   UNIT_TESTS  in this folder's twin in tests/ -> <area>_unit_test, linked with the objects to reach what is not exported
#   BENCHMARKS  in bench/                       -> <area>_bench
#   NEEDS       the areas that this one calls, besides the foundation
#   THREADED    the area has tests named *Concurrent*, to be run under ThreadSanitizer
function(ryn_area area)
  cmake_parse_arguments(PARSE_ARGV 1 arg THREADED "" "NEEDS;SOURCES;STANDIN;TESTS;UNIT_TESTS;BENCHMARKS")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM arg_TESTS PREPEND ${folder}/)
  list(TRANSFORM arg_UNIT_TESTS PREPEND ${folder}/)
  foreach(kind NEEDS SOURCES STANDIN TESTS UNIT_TESTS BENCHMARKS)
    set_property(GLOBAL APPEND PROPERTY RYN_${area}_${kind} ${arg_${kind}})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY RYN_ALL_AREAS ${area})
  if(arg_THREADED)
    set_property(GLOBAL APPEND PROPERTY RYN_THREADED_AREAS ${area})
  endif()
endfunction()

# Sets <result> to what was entered in <area> under the keyword <kind>.
function(ryn_area_list result area kind)
  get_property(entries GLOBAL PROPERTY RYN_${area}_${kind})
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# Sets <result> to the areas of this build: those asked for, and all that they need.
function(ryn_select_areas result)
  get_property(known GLOBAL PROPERTY RYN_ALL_AREAS)
  if(RYN_AREAS)
    set(pending ${RYN_AREAS})
  elseif(RYN_SANITIZERS STREQUAL "thread")
    get_property(pending GLOBAL PROPERTY RYN_THREADED_AREAS)
  else()
    set(pending ${known})
  endif()

  set(selected foundation)
  while(pending)
    list(POP_FRONT pending area)
    if(NOT area IN_LIST known)
      message(FATAL_ERROR "There is no area named ${area}")
    elseif(NOT area IN_LIST selected)
      list(APPEND selected ${area})
      ryn_area_list(needs ${area} NEEDS)
      list(APPEND pending ${needs})
    endif()
  endwhile()
  set(${result} ${selected} PARENT_SCOPE)
endfunction()
