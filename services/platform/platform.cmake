# Libraries of the stack walker's platform layer, linked into the library when
# the toolchain has them:
# - libbacktrace (shipped with GCC): symbols and source lines without the heap;
# - libiberty (libiberty-dev): demangling without the heap.
# Without them the build still works, with weaker crash traces; a warning says so.
set(_tarvo_have_backtrace OFF)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
  OUTPUT_VARIABLE TARVO_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(TARVO_LIBBACKTRACE AND IS_ABSOLUTE "${TARVO_LIBBACKTRACE}" AND EXISTS "${TARVO_LIBBACKTRACE}")
  get_filename_component(_btdir "${TARVO_LIBBACKTRACE}" DIRECTORY)
  if(EXISTS "${_btdir}/include/backtrace.h")
    # Only the two libbacktrace headers are copied: GCC's own include folder
    # also holds GCC's omp.h and intrinsics headers, which break a clang build.
    set(_btinc "${CMAKE_BINARY_DIR}/libbacktrace-include")
    foreach(_h backtrace.h backtrace-supported.h)
      if(EXISTS "${_btdir}/include/${_h}")
        configure_file("${_btdir}/include/${_h}" "${_btinc}/${_h}" COPYONLY)
      endif()
    endforeach()
    target_include_directories(tarvo SYSTEM PRIVATE "${_btinc}")
    target_compile_definitions(tarvo PRIVATE TARVO_HAVE_LIBBACKTRACE=1)
    target_link_libraries(tarvo PUBLIC "${TARVO_LIBBACKTRACE}")
    message(STATUS "Stack traces: source lines through ${TARVO_LIBBACKTRACE}")
    set(_tarvo_have_backtrace ON)
  endif()
endif()
if(NOT _tarvo_have_backtrace)
  message(WARNING "Stack traces: libbacktrace (with backtrace.h) not found beside the compiler; "
    "crash traces will name functions from the dynamic symbol table only and show no source files or lines.")
endif()

find_path(TARVO_LIBIBERTY_INCLUDE libiberty/demangle.h)
find_library(TARVO_LIBIBERTY NAMES libiberty.a iberty)
if(TARVO_LIBIBERTY_INCLUDE AND TARVO_LIBIBERTY)
  target_include_directories(tarvo SYSTEM PRIVATE "${TARVO_LIBIBERTY_INCLUDE}")
  target_compile_definitions(tarvo PRIVATE TARVO_HAVE_LIBIBERTY=1)
  target_link_libraries(tarvo PUBLIC "${TARVO_LIBIBERTY}")
  message(STATUS "Stack traces: demangling through ${TARVO_LIBIBERTY}")
else()
  message(WARNING "Stack traces: libiberty not found (install libiberty-dev); falling back to "
    "abi::__cxa_demangle, which allocates on the heap inside the crash handler, so a trace after a "
    "heap corruption may lose its function names or hang.")
endif()
