# Installs the build into a fresh prefix, moves the tree elsewhere, takes the
# shared library out of it, and runs the installed tool there: it must find
# its bundled model (IGRF14.shc) relative to itself and need no library at run
# time.
# Given: BUILD_DIR, WORK_DIR, BINDIR, LIBDIR, DATADIR.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(RENAME ${WORK_DIR}/installed ${WORK_DIR}/moved)

file(GLOB installed_library ${WORK_DIR}/moved/${LIBDIR}/libboussa.so*)
if(installed_library)
  file(REMOVE ${installed_library})
endif()
execute_process(
  COMMAND env -u BOUSSA_DATA -u LD_LIBRARY_PATH ${WORK_DIR}/moved/${BINDIR}/boussa
          field --lat 45 --lon 0 --year 2026 --json
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output MATCHES "\"model_name\": \"IGRF14\"")
  message(FATAL_ERROR "installed tool failed (${status}): ${errors}${output}")
endif()
# Its bundled model is IGRF14.shc, 1900 to 2030: 1980 takes its own interval,
# without a warning.
execute_process(
  COMMAND env -u BOUSSA_DATA -u LD_LIBRARY_PATH ${WORK_DIR}/moved/${BINDIR}/boussa
          field --lat 45 --lon 0 --date 1980-06-01
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL ""
   OR NOT output MATCHES "^model +IGRF14, 1980.0 to 1985.0, degree 10\n")
  message(FATAL_ERROR "installed tool, 1980 (${status}): ${errors}${output}")
endif()
# The library's bundled model is installed beside it, for BOUSSA_DATA.
set(data_dir ${WORK_DIR}/moved/${DATADIR}/boussa)
execute_process(
  COMMAND env -u LD_LIBRARY_PATH BOUSSA_DATA=${data_dir} ${WORK_DIR}/moved/${BINDIR}/boussa
          field --lat 45 --lon 0 --year 2026
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output MATCHES "^model +IGRF14, epoch 2025.0\n")
  message(FATAL_ERROR "installed tool with BOUSSA_DATA (${status}): ${errors}${output}")
endif()

# The pictures never replace the bundled files they are drawn from.
foreach(bundled IGRF14.shc coastline.txt)
  file(SHA256 ${data_dir}/${bundled} before)
  execute_process(
    COMMAND env -u BOUSSA_DATA -u LD_LIBRARY_PATH ${WORK_DIR}/moved/${BINDIR}/boussa
            chart declination --year 2026 -o ${data_dir}/${bundled}
    WORKING_DIRECTORY ${WORK_DIR}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  file(SHA256 ${data_dir}/${bundled} after)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "would overwrite .*${bundled}', which the run reads"
     OR NOT before STREQUAL after)
    message(FATAL_ERROR "chart -o ${bundled} was not refused (${status}): ${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
