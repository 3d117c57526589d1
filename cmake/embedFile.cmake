# Turns a binary file into a C++ source defining an array and its size:
#   cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n"
  "extern const unsigned char ${NAME}Data[] = {\n${bytes}\n};\n"
  "extern const size_t ${NAME}Size = ${size};\n")
