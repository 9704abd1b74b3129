# Runs the player on the demo: it must exit with 0 and reach the demo's last line.
execute_process(
  COMMAND ${PLAYER} --frames 5000000 --persistent ${GAME}/persistent-test ${GAME}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vask-player exited with ${rc}")
endif()
foreach(line "demo: the bundle's greeting says: Hello from the demo bundle."
             "demo: back on the main thread with"
             "demo: OnQuit slot"
             "demo: the end")
  string(FIND "${err}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the log: ${line}")
  endif()
endforeach()
