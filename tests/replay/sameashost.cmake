# Runs SCRIPT through this machine's fluid2d-replay (REFERENCE) and through a
# cross-built one (EMULATOR REPLAY), and fails unless both exit with the same
# status and print the same bytes. Error messages may differ in the system's
# wording, so standard error is not compared.
# cmake -DREFERENCE=... -DEMULATOR=... -DREPLAY=... -DSCRIPT=... -DOUT=... -P sameashost.cmake
execute_process(COMMAND ${REFERENCE} ${SCRIPT} OUTPUT_FILE ${OUT}.here ERROR_QUIET RESULT_VARIABLE here)
execute_process(COMMAND ${EMULATOR} ${REPLAY} ${SCRIPT} OUTPUT_FILE ${OUT}.there ERROR_QUIET RESULT_VARIABLE there)
if(NOT here STREQUAL there)
  message(FATAL_ERROR "${SCRIPT}: exit status ${here} here, ${there} there")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}.here ${OUT}.there RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${SCRIPT}: outputs differ (${OUT}.here, ${OUT}.there)")
endif()
