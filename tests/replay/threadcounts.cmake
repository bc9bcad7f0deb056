# Runs fluid2d-replay on SCRIPT once for each thread count of THREADS and fails
# unless every run exits 0, writes nothing on standard error and gives the
# same bytes on standard output; and, when given, the bytes of the file
# EXPECT (where only the sign of a NaN may differ: C libraries print it
# either way) or the SHA-256 EXPECTHASH. With SEED, SCRIPT is first made by
# genscript.sh from that seed.
# cmake -DREPLAY=... [-DEMULATOR=...] -DSCRIPT=... -DTHREADS="1;2;3" -DOUT=...
#       [-DEXPECT=... | -DEXPECTHASH=...] [-DSEED=N -DGENSCRIPT=...] [-DSCENE=NAME] -P threadcounts.cmake
# SCENE: the script runs after that scene (--scene NAME).
set(ARGS "")
if(DEFINED SCENE)
  set(ARGS --scene ${SCENE})
endif()
if(DEFINED SEED)
  execute_process(COMMAND bash ${GENSCRIPT} ${SEED} OUTPUT_FILE ${SCRIPT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "genscript.sh ${SEED} failed")
  endif()
endif()
set(first "")
foreach(n IN LISTS THREADS)
  # Every scene on the threads, the smallest too (FLUID_THREADS_FROM).
  execute_process(COMMAND ${CMAKE_COMMAND} -E env FLUID_THREADS_FROM=0 ${EMULATOR} ${REPLAY} --threads ${n} ${ARGS} ${SCRIPT}
    OUTPUT_FILE ${OUT}.${n} ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "fluid2d-replay --threads ${n} ${SCRIPT} exited with ${rc}: ${err}")
  endif()
  file(SHA256 ${OUT}.${n} got)
  if(first STREQUAL "")
    set(first ${n})
    set(want ${got})
  elseif(NOT got STREQUAL want)
    message(FATAL_ERROR "${SCRIPT}: ${n} threads give other bytes than ${first} (${OUT}.${n}, ${OUT}.${first})")
  endif()
endforeach()
if(DEFINED EXPECT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}.${first} ${EXPECT} RESULT_VARIABLE differ)
  if(differ)
    file(READ ${OUT}.${first} got)
    file(READ ${EXPECT} expected)
    string(REPLACE "-nan" "nan" got "${got}")
    string(REPLACE "-nan" "nan" expected "${expected}")
    if(NOT got STREQUAL expected)
      message(FATAL_ERROR "${SCRIPT}: the output differs from ${EXPECT} (kept in ${OUT}.${first})")
    endif()
  endif()
elseif(DEFINED EXPECTHASH)
  if(NOT want STREQUAL EXPECTHASH)
    message(FATAL_ERROR "${SCRIPT}: sha256 ${want}, expected ${EXPECTHASH} (kept in ${OUT}.${first})")
  endif()
endif()
