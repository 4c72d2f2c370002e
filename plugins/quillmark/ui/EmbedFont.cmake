# cmake -DINPUT=<font file> -DOUTPUT=<cpp> -DSYMBOL=<name> -P EmbedFont.cmake: the font's bytes as a C++ array, so
# the typeface travels inside the plug-in and the Reader.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}.\n#include <cstddef>\nnamespace kelvara::fontdata {\n"
     "extern const unsigned char ${SYMBOL}[];\nextern const size_t ${SYMBOL}Size;\n"
     "alignas(4) const unsigned char ${SYMBOL}[] = {${bytes}};\nconst size_t ${SYMBOL}Size = ${size};\n}\n")
