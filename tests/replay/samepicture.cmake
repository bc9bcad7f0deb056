# Runs a script that writes pictures through this machine's fluid2d-replay
# (REFERENCE) and through a cross-built one (EMULATOR REPLAY), each in a
# folder of its own, and fails unless both write the same PNG bytes. The
# cross-built runner writes over older files of the same names. PICTURE:
# one name, or several with commas between them.
# cmake -DREFERENCE=... -DEMULATOR=... -DREPLAY=... -DSCRIPT=... -DPICTURE=... -DOUT=... -P samepicture.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/here ${OUT}/there)
string(REPLACE "," ";" pictures "${PICTURE}")
foreach(picture IN LISTS pictures)
  file(WRITE ${OUT}/there/${picture} "old\n")
endforeach()
execute_process(COMMAND ${REFERENCE} ${SCRIPT} WORKING_DIRECTORY ${OUT}/here OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${REFERENCE} ${SCRIPT} exited with ${rc}")
endif()
execute_process(COMMAND ${EMULATOR} ${REPLAY} ${SCRIPT} WORKING_DIRECTORY ${OUT}/there OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${REPLAY} ${SCRIPT} exited with ${rc}")
endif()
foreach(picture IN LISTS pictures)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/here/${picture} ${OUT}/there/${picture}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${picture} of ${SCRIPT} differs (${OUT})")
  endif()
endforeach()
