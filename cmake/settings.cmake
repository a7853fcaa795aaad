# Compiler and linker settings of every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

# Paths relative to the checkout let all checkouts share one cache.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

# The order of operations is part of the interface, so the compiler may neither fuse nor regroup them.
add_compile_options(-mavx -ffp-contract=off -fno-math-errno)
add_compile_options(-Wall -Wextra -Wno-psabi -Wno-missing-field-initializers)

if(RYN_SANITIZERS)
  add_compile_options(-O1 -g1 -fsanitize=${RYN_SANITIZERS} -fno-sanitize-recover=all -Wno-maybe-uninitialized)
  # These checks pin every temporary vector to memory, which triples the time to compile a kernel. A null or stray
  # pointer is still caught when it is used.
  add_compile_options(-fno-sanitize-address-use-after-scope -fno-sanitize=null,alignment,pointer-overflow,object-size,vptr)
  add_compile_definitions(RYN_SANITIZED)
  add_link_options(-fsanitize=${RYN_SANITIZERS})
else()
  add_compile_options(-O2)
endif()

if(WIN32)
  # Callers keep the stack aligned to four bytes only.
  add_compile_options(-mfpmath=sse -mincoming-stack-boundary=2)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
  add_link_options(-static)
endif()

include_directories(include src)
