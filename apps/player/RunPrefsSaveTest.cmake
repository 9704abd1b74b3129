# The player saves the preferences when it quits: a save that works exits 0 and leaves the
# file; one that fails (the file's place is taken by a folder) exits non-zero.
set(work ${WORK}/prefs-save)
file(REMOVE_RECURSE ${work})
file(COPY ${GAME}/ DESTINATION ${work}/game)
file(REMOVE_RECURSE ${work}/game/scripts)
execute_process(COMMAND ${PACK} ${SCRIPTS} ${work}/game/scripts RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vask-pack-scripts exited with ${rc}")
endif()

execute_process(COMMAND ${PLAYER} --frames 1000 --persistent ${work}/good ${work}/game
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${work}/good/preferences.dat)
  message(FATAL_ERROR "a good save: exit ${rc}, preferences.dat missing or not\n${out}${err}")
endif()

file(MAKE_DIRECTORY ${work}/bad/preferences.dat)
execute_process(COMMAND ${PLAYER} --frames 1000 --persistent ${work}/bad ${work}/game
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "vask-player exited with 0 although the preferences were not saved")
endif()
string(FIND "${err}" "preference" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failed save is not reported")
endif()
