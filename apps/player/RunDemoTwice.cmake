# Runs the player on the demo twice, each time with a fresh ${GAME}/out (where the demo writes
# everything): by default the player is deterministic, so both runs must exit with 0 and print
# the same log.
foreach(run 1 2)
  file(REMOVE_RECURSE ${GAME}/out)
  execute_process(
    COMMAND ${PLAYER} --frames 100000 --persistent ${GAME}/out --input ${INPUT} ${GAME}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run}: vask-player exited with ${rc}\n${out}${err}")
  endif()
  set(log${run} "${out}${err}")
endforeach()
if(NOT log1 STREQUAL log2)
  message(FATAL_ERROR "the two runs logged differently\n--- run 1\n${log1}\n--- run 2\n${log2}")
endif()
message("${log1}")
