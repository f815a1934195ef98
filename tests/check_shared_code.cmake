# Checks that the AVX2 translation unit of the library shares no compiled
# function with the rest: a weak (inline or template) function defined there
# and elsewhere too would be one copy for both, and the linker may keep the
# copy built for AVX2, which then runs on a processor without it. Every weak
# function the AVX2 object defines must be its own, an instantiation for
# Avx2Fma.
#
#     cmake -DOBJECTS=a.o;b.o;... -DNM=nm -P check_shared_code.cmake
set(avx2_object "")
foreach(object IN LISTS OBJECTS)
  if(object MATCHES "evaluation_avx2_fma")
    set(avx2_object ${object})
  endif()
endforeach()
if(avx2_object STREQUAL "")
  message(FATAL_ERROR "no evaluation_avx2_fma object among ${OBJECTS}")
endif()
# Mangled names: demangled ones hold brackets, which CMake lists do not split at.
execute_process(COMMAND ${NM} --defined-only ${avx2_object} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${avx2_object}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(shared "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ W (.*)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "Avx2Fma")
      list(APPEND shared "${name}")
    endif()
  endif()
endforeach()
if(shared)
  list(JOIN shared "\n  " named)
  message(FATAL_ERROR "the AVX2 object defines weak functions that other objects may share "
                      "(mark them BOUSSA_INLINE):\n  ${named}")
endif()
message(STATUS "${avx2_object}: every weak function it defines is its own")
