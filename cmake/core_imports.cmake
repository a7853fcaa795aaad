# The target ryn_core_binding: links a module so that it binds the core, from its own folder, on first use.
# The imports are the routines declared with RYN_CORE in src/frame/core/.

file(GLOB headers CONFIGURE_DEPENDS src/frame/core/*.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
set(imports "")
foreach(header IN LISTS headers)
  file(READ ${header} text)
  string(REGEX MATCHALL "\nRYN_CORE [^(]+" declarations "${text}")
  list(TRANSFORM declarations REPLACE ".*[ *\n]" "")
  list(APPEND imports ${declarations})
endforeach()

if(WIN32)
  list(JOIN imports "\n" names)
  file(CONFIGURE OUTPUT core.def CONTENT "LIBRARY \"ryn_core.1.dll\"\nEXPORTS\n${names}\n")
  set(delay_imports ${PROJECT_BINARY_DIR}/libcore_delay.a)
  add_custom_command(OUTPUT ${delay_imports}
    COMMAND ${CMAKE_DLLTOOL} -d core.def -y ${delay_imports}
    DEPENDS ${PROJECT_BINARY_DIR}/core.def)
  add_library(ryn_core_binding OBJECT src/frame/binding_windows.cpp ${delay_imports})
  target_link_libraries(ryn_core_binding INTERFACE ${delay_imports})
else()
  list(TRANSFORM imports REPLACE ".+" "RYN_IMPORT(\\0)")
  list(JOIN imports "\n" names)
  file(CONFIGURE OUTPUT generated/core_imports.def CONTENT "${names}\n")
  add_library(ryn_core_binding OBJECT src/frame/binding_linux.cpp)
  target_include_directories(ryn_core_binding PRIVATE ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(ryn_core_binding INTERFACE ${CMAKE_DL_LIBS})
endif()
target_compile_options(ryn_core_binding PRIVATE -fno-exceptions -fno-rtti)
