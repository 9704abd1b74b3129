# Runs the player on the demo with every write under ${GAME}/out: it must exit with 0 (no Lua error reported) and log the
# lines of ${LINES} in their order, and write its audio mix to ${GAME}/out/demo-mix.wav.
file(REMOVE_RECURSE ${GAME}/out)
# The loopback game server runs beside the player; its port file is in the out folder.
execute_process(
  COMMAND ${SERVER} --background --scenario ${SCENARIO} --port-file ${GAME}/out/gameserver.json
          --record ${GAME}/out/gameserver-record.jsonl --http ${GAME}/web
  RESULT_VARIABLE server_rc)
if(NOT server_rc EQUAL 0)
  message(FATAL_ERROR "vask-gameserver did not start (${server_rc})")
endif()
execute_process(
  COMMAND ${PLAYER} --frames 5000000 --fail-on-error --persistent ${GAME}/out --audio-out ${GAME}/out/demo-mix.wav
          --input ${INPUT} --capture 37:${GAME}/out/controls-37.png --capture 60:${GAME}/out/controls-60.png
          --capture 119:${GAME}/out/turn-119.png --capture 123:${GAME}/out/turn-123.png
          --capture 140:${GAME}/out/turn-140.png --capture 100:${GAME}/out/scroll-100.png
          --capture 1:${GAME}/out/screen-1.png --capture 4:${GAME}/out/screen-4.png
          --capture 12:${GAME}/out/tips-12.png --capture 30:${GAME}/out/tips-30.png --capture 48:${GAME}/out/tips-48.png
          --capture 90:${GAME}/out/tips-90.png --capture 20:${GAME}/out/effects-20.png
          --capture 40:${GAME}/out/effects-40.png --capture 80:${GAME}/out/effects-80.png
          --capture 70:${GAME}/out/particles-70.png --capture 108:${GAME}/out/window-108.png
          --capture 8:${GAME}/out/banner-8.png --capture 12:${GAME}/out/banner-12.png
          --capture 30:${GAME}/out/banner-30.png
          --capture 212:${GAME}/out/sort-212.png --capture 232:${GAME}/out/sort-232.png
          --capture 31:${GAME}/out/chat-31.png
          --capture 76:${GAME}/out/wraplist-76.png --capture 90:${GAME}/out/wraplist-90.png
          --capture 33:${GAME}/out/marks-33.png --capture 99:${GAME}/out/limits-99.png
          --capture 290:${GAME}/out/tutorial-290.png ${GAME}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
execute_process(COMMAND ${SERVER} --stop --port-file ${GAME}/out/gameserver.json)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vask-player exited with ${rc}")
endif()
file(STRINGS ${LINES} lines REGEX "^[^#]")
set(log "${err}")
foreach(line IN LISTS lines)
  string(FIND "${log}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the log (or out of order): ${line}")
  endif()
  string(LENGTH "${line}" len)
  math(EXPR next "${at} + ${len}")
  string(SUBSTRING "${log}" ${next} -1 log)
endforeach()
if(NOT IS_DIRECTORY ${GAME}/out)
  message(FATAL_ERROR "the demo wrote nothing under ${GAME}/out")
endif()
# The screen captures are PNG files (tips-N: the two tips rising and stacking; effects-N: the
# boxes that EF moves; controls-N: the pressed button and the moved slider; turn-N: the layout
# panels before, during and after the turn to portrait; particles-70: the sparkles and the
# comet's trail; scroll-100: the flung list and the typed name; window-108: the notice window at
# its alpha over the screen; banner-N: the banner fading in; sort-212 and sort-232: the badge above its
# own window before and after the two windows swap their orders; chat-31: the chat bubble with
# its emoji and place-name link; wraplist-N: the recycling list in motion;
# marks-33: the 50 marks, the star mesh and the skewed panel; limits-99: the gradient title, the
# price kept whole and the limited field; tutorial-290: the dragged map
# stopped covering its frame).
foreach(shot screen-1.png screen-4.png tips-12.png tips-30.png tips-48.png tips-90.png effects-20.png effects-40.png
        effects-80.png controls-37.png controls-60.png turn-119.png turn-123.png turn-140.png particles-70.png
        scroll-100.png window-108.png banner-8.png banner-12.png banner-30.png
        sort-212.png sort-232.png chat-31.png wraplist-76.png wraplist-90.png marks-33.png limits-99.png
        tutorial-290.png)
  file(READ ${GAME}/out/${shot} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "89504e47")
    message(FATAL_ERROR "the demo's capture ${GAME}/out/${shot} is not a PNG")
  endif()
endforeach()
# "RIFF", read as hex: the bytes after it are binary.
file(READ ${GAME}/out/demo-mix.wav riff LIMIT 4 HEX)
if(NOT riff STREQUAL "52494646")
  message(FATAL_ERROR "the demo's audio mix is not at ${GAME}/out/demo-mix.wav")
endif()
message("demo outputs: ${GAME}/out")
