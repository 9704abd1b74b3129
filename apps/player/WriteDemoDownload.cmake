# Writes ${OUT}: the 1 MiB file the demo downloads from the game server's HTTP side (16 distinct
# bytes in a row, repeated).
string(REPEAT "0123456789abcdef" 65536 content)
file(WRITE ${OUT} "${content}")
