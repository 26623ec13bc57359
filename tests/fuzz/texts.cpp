// The text table reader (the texts of every language).
#include "front_end/TextTable.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hm::TextTable table;
    std::string error;
    table.loadText(hm::fuzz::text(data, size), "fuzz.toml", error);
    return 0;
}
