# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedFile.cmake
# Writes a C++ source holding the file's bytes as hm::SYMBOL (a std::span of const bytes).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made by the build from ${INPUT}.
#include <cstddef>
#include <span>

namespace hm {
namespace {
const unsigned char kBytes[] = {
    ${bytes}};
}  // namespace
extern const std::span<const unsigned char> ${SYMBOL}(kBytes, sizeof kBytes);
}  // namespace hm
")
