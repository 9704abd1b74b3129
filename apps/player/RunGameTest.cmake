# Packs the scripts of the game folder GAME into OUT (with a copy of its data/ folder), runs the player on it with ARGS
# ("|"-separated) and checks its exit code (RC, or any non-zero code for RC "nonzero") and
# that every line of EXPECT ("|"-separated) is in its output.
execute_process(COMMAND ${CMAKE_COMMAND} -E rm -rf ${OUT})
if(IS_DIRECTORY ${GAME}/data)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_directory ${GAME}/data ${OUT}/data)
endif()
execute_process(COMMAND ${PACK} ${GAME}/scripts ${OUT}/scripts RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "packing ${GAME} failed")
endif()
string(REPLACE "|" ";" args "${ARGS}")
execute_process(
  COMMAND ${PLAYER} ${args} --persistent ${OUT}/persistent ${OUT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}${err}")
if(RC STREQUAL "nonzero")
  if(rc EQUAL 0)
    message(FATAL_ERROR "vask-player exited with 0, expected a failure")
  endif()
elseif(NOT rc STREQUAL "${RC}")
  message(FATAL_ERROR "vask-player exited with ${rc}, expected ${RC}")
endif()
string(REPLACE "|" ";" lines "${EXPECT}")
foreach(line IN LISTS lines)
  string(FIND "${out}${err}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the output: ${line}")
  endif()
endforeach()
