// The reader of the fetch helper's output: a status line and a body, or one error line.
#include <cstdlib>

#include "platform/web/ProcessWebTransport.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const hm::FetchHelperAnswer answer = hm::readFetchHelperOutput(hm::fuzz::text(data, size));
    if (answer.succeeded ? answer.status < 100 || answer.status > 599 || answer.body.size() >= size
                         : answer.error.empty() || answer.error.find('\n') != std::string::npos)
        std::abort();
    return 0;
}
