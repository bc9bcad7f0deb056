# Runs fluid2d-replay on SCRIPT and compares the SHA-256 of its standard output
# with EXPECT. The outputs run to megabytes, so only their hashes are kept.
# cmake -DREPLAY=... -DSCRIPT=... -DEXPECT=... -DOUT=... [-DEMULATOR=...] -P checkhash.cmake
# EMULATOR, when given, runs a cross-built REPLAY (qemu-aarch64, say).
execute_process(COMMAND ${EMULATOR} ${REPLAY} ${SCRIPT} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fluid2d-replay ${SCRIPT} exited with ${rc}")
endif()
file(SHA256 ${OUT} got)
if(NOT got STREQUAL EXPECT)
  message(FATAL_ERROR "output of ${SCRIPT} changed: sha256 ${got}, expected ${EXPECT} (kept in ${OUT})")
endif()
