# Installs the build into a fresh prefix, moves the tree elsewhere, and runs the
# installed tool there: it must find the bundled model relative to itself.
# Given: BUILD_DIR, WORK_DIR, BINDIR, LIBDIR, DATADIR, LIBRARY_DIR (the built
# library, used only while the install tree has none of its own).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(RENAME ${WORK_DIR}/installed ${WORK_DIR}/moved)

set(library_path "")
file(GLOB installed_library ${WORK_DIR}/moved/${LIBDIR}/libboussa.so*)
if(NOT installed_library)
  set(library_path "LD_LIBRARY_PATH=${LIBRARY_DIR}")
endif()
execute_process(
  COMMAND env -u BOUSSA_DATA ${library_path} ${WORK_DIR}/moved/${BINDIR}/boussa
          field --lat 45 --lon 0 --year 2026 --json
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output MATCHES "\"model_name\": \"IGRF14\"")
  message(FATAL_ERROR "installed tool failed (${status}): ${errors}${output}")
endif()

# The pictures never replace the bundled files they are drawn from.
set(data_dir ${WORK_DIR}/moved/${DATADIR}/boussa)
foreach(bundled wmm.dat coastline.txt)
  file(SHA256 ${data_dir}/${bundled} before)
  execute_process(
    COMMAND env -u BOUSSA_DATA ${library_path} ${WORK_DIR}/moved/${BINDIR}/boussa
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
