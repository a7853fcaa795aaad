# The kernel library ryn_avx, and ryn_internals: the same objects as an archive, for unit tests and benchmarks.

set(objects "")
set(export_lists "")
foreach(area IN LISTS areas)
  ryn_area_list(sources ${area} SOURCES)
  add_library(${area}_objects OBJECT ${sources})
  target_compile_options(${area}_objects PRIVATE -fno-exceptions -fno-rtti -fno-semantic-interposition)
  list(APPEND objects $<TARGET_OBJECTS:${area}_objects>)
  file(GLOB export_list CONFIGURE_DEPENDS exports/${area}.txt)
  list(APPEND export_lists ${export_list})
endforeach()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${export_lists})
set(exports "")
foreach(export_list IN LISTS export_lists)
  file(STRINGS ${export_list} names)
  list(APPEND exports ${names})
endforeach()

add_library(ryn_avx SHARED ${objects})
set_target_properties(ryn_avx PROPERTIES OUTPUT_NAME ryn_avx.1)
target_link_libraries(ryn_avx PRIVATE ryn_core_binding)

if(WIN32)
  list(JOIN exports "\n" names)
  file(CONFIGURE OUTPUT exports.def CONTENT "EXPORTS\n${names}\n")
  target_sources(ryn_avx PRIVATE ${PROJECT_BINARY_DIR}/exports.def)
else()
  list(JOIN exports ";\n" names)
  file(CONFIGURE OUTPUT exports.map CONTENT "{\nglobal:\n${names};\nlocal: *;\n};\n")
  set_target_properties(ryn_avx PROPERTIES LINK_DEPENDS ${PROJECT_BINARY_DIR}/exports.map)
  target_link_options(ryn_avx PRIVATE LINKER:--version-script=${PROJECT_BINARY_DIR}/exports.map,-Bsymbolic,-z,defs)
endif()

add_library(ryn_internals STATIC ${objects})

install(TARGETS ryn_avx)
install(DIRECTORY include/ryn TYPE INCLUDE)
