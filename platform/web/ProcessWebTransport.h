#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/WebRequest.h"

namespace hm {

// hushmoor-fetch where it is installed beside the running program, or beside it in a build
// directory; empty when there is none.
std::string defaultFetchHelperPath();

// What the helper's whole output says: a status (100-599) and the body, or why the request failed
// (the helper's error text, or that the output is not one of the two forms).
struct FetchHelperAnswer {
    bool succeeded = false;
    long status = 0;
    std::string body;
    std::string error;
};
FetchHelperAnswer readFetchHelperOutput(std::string_view output);

// Runs each request in a helper process (hushmoor-fetch), so libcurl, TLS and the parsing of what
// the network sends never enter the game. The helper gets an argument vector (no shell) and
// /dev/null as input, and answers on a pipe with one line, "status CODE" followed by the body, or
// "error TEXT". poll() only reads what has arrived, and never more than the header and the
// request's cap: past that the helper is killed and the request fails.
class ProcessWebTransport final : public WebTransport {
  public:
    explicit ProcessWebTransport(std::string helperPath = defaultFetchHelperPath());
    ~ProcessWebTransport() override;  // kills and reaps helpers still running
    ProcessWebTransport(const ProcessWebTransport&) = delete;
    ProcessWebTransport& operator=(const ProcessWebTransport&) = delete;

    void start(WebRequest& request) override;
    void poll() override;

    const std::string& helperPath() const { return m_helperPath; }

  private:
    struct Child {
        WebRequest* request = nullptr;  // null once finished
        pid_t pid = -1;                 // -1 once reaped
        int output = -1;                // read end of the helper's stdout; -1 once closed
        std::size_t cap = 0;
        std::string received;  // header and body so far
        std::string startError;
        int waitStatus = 0;
        bool statusKnown = false;  // false when the child was reaped elsewhere (SIGCHLD ignored)
    };

    // Reads what has arrived; closes the output at its end, or fails the request when it is too long.
    void readAvailable(Child& child);
    void finishFromOutput(Child& child);
    void killChild(Child& child);
    bool reap(Child& child, bool wait);

    std::string m_helperPath;
    std::vector<std::unique_ptr<Child>> m_children;
};

}  // namespace hm
