# Runs fluid2d-replay on a golden script, once naming the file and once reading
# it from standard input, and fails unless each run exits with status 0,
# writes nothing on standard error and prints the expected output byte for
# byte. Only the sign of a NaN may differ: C libraries print it either way.
# cmake -DREPLAY=... -DSCRIPT=... -DEXPECT=... -DOUT=... [-DEMULATOR=...] [-DARGS=...] -P golden.cmake
# EMULATOR, when given, runs a cross-built REPLAY (qemu-aarch64, say); ARGS
# go before the script. With -DSCRIPTOPTION=--link-file the script is a
# link, given as that option's FILE and then as '-'.
foreach(source file stdin)
  set(out ${OUT}.${source})
  if(source STREQUAL "file")
    execute_process(COMMAND ${EMULATOR} ${REPLAY} ${ARGS} ${SCRIPTOPTION} ${SCRIPT}
      OUTPUT_FILE ${out} ERROR_VARIABLE err RESULT_VARIABLE rc)
  else()
    set(fromstdin)
    if(SCRIPTOPTION)
      set(fromstdin ${SCRIPTOPTION} -)
    endif()
    execute_process(COMMAND ${EMULATOR} ${REPLAY} ${ARGS} ${fromstdin}
      INPUT_FILE ${SCRIPT} OUTPUT_FILE ${out} ERROR_VARIABLE err RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fluid2d-replay ${SCRIPT} (${source}) exited with ${rc}: ${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "fluid2d-replay ${SCRIPT} (${source}) wrote to standard error: ${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out} ${EXPECT} RESULT_VARIABLE differ)
  if(differ)
    file(READ ${out} got)
    file(READ ${EXPECT} want)
    string(REPLACE "-nan" "nan" got "${got}")
    string(REPLACE "-nan" "nan" want "${want}")
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "fluid2d-replay ${SCRIPT} (${source}): output differs from ${EXPECT} (kept in ${out})")
    endif()
    message(STATUS "${source}: the same bytes but for the sign of a NaN")
  endif()
endforeach()
