# Runs a script that writes a picture through this machine's fluid2d-replay
# (REFERENCE) and through a cross-built one (EMULATOR REPLAY), each in a
# folder of its own, and fails unless both write the same PNG bytes. The
# cross-built runner writes over an older file of the same name.
# cmake -DREFERENCE=... -DEMULATOR=... -DREPLAY=... -DSCRIPT=... -DPICTURE=... -DOUT=... -P samepicture.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/here ${OUT}/there)
file(WRITE ${OUT}/there/${PICTURE} "old\n")
execute_process(COMMAND ${REFERENCE} ${SCRIPT} WORKING_DIRECTORY ${OUT}/here OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${REFERENCE} ${SCRIPT} exited with ${rc}")
endif()
execute_process(COMMAND ${EMULATOR} ${REPLAY} ${SCRIPT} WORKING_DIRECTORY ${OUT}/there OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${REPLAY} ${SCRIPT} exited with ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/here/${PICTURE} ${OUT}/there/${PICTURE}
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${PICTURE} of ${SCRIPT} differs (${OUT})")
endif()
