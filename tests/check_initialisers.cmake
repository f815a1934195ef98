# Checks that a shared library runs no code of its own when a process loads
# it: its .init_array holds one 8-byte entry, the toolchain's (frame_dummy,
# which registers the exception-handling frames), and it has no .ctors or
# .preinit_array. A static object with a constructor, or GCC's
# __builtin_cpu_supports (which brings libgcc's __cpu_indicator_init), would
# add an entry.
#
#     cmake -DLIBRARY=libboussa.so -DREADELF=readelf -P check_initialisers.cmake
execute_process(COMMAND ${READELF} -S -W ${LIBRARY} OUTPUT_VARIABLE sections
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} cannot read ${LIBRARY}")
endif()
if(NOT sections MATCHES "\\.init_array +INIT_ARRAY +[0-9a-f]+ [0-9a-f]+ ([0-9a-f]+)")
  message(FATAL_ERROR "${LIBRARY} has no .init_array (the toolchain's frame_dummy is missing)")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL "000008")
  message(FATAL_ERROR "${LIBRARY}: .init_array is 0x${CMAKE_MATCH_1} bytes, not the toolchain's "
                      "one 8-byte entry: something runs when the library is loaded")
endif()
foreach(section .ctors .preinit_array)
  if(sections MATCHES " \\${section} ")
    message(FATAL_ERROR "${LIBRARY} has a ${section} section: something runs when it is loaded")
  endif()
endforeach()
message(STATUS "${LIBRARY}: .init_array holds the toolchain's one entry alone")
