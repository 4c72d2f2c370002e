# cmake -DINPUT=<font file> -DOUTPUT=<cpp> -DSYMBOL=<name> [-DNAMESPACE=<ns>] -P KvEmbedFont.cmake: the font's bytes
# as a C++ array (and its size), so a typeface travels inside the plug-in or program that links it.
if(NOT NAMESPACE)
  set(NAMESPACE kelvara::fontdata)
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}.\n#include <cstddef>\nnamespace ${NAMESPACE} {\n"
     "extern const unsigned char ${SYMBOL}[];\nextern const size_t ${SYMBOL}Size;\n"
     "alignas(4) const unsigned char ${SYMBOL}[] = {${bytes}};\nconst size_t ${SYMBOL}Size = ${size};\n}\n")
