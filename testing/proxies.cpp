/*
 * Runs tinyproxy or microsocks as a child process on loopback, set to demand the fixed user name
 * and password. The constructor picks a free port, starts the program on it and returns only after
 * a connection to that port has succeeded.
 */
#include "testing/proxies.h"

#include <fmt/format.h>

#include <thread>

#include "platform/environment.h"
#include "testing/internet.h"
#include "testing/must.h"
#include "testing/socket.h"

namespace harness {
namespace {

platform::Command tinyproxy(std::uint16_t port, const platform::Path& folder) {
    const platform::Path settings = folder / "tinyproxy.conf";
    // tinyproxy reads its port and credentials from this file, so it has to be written before the
    // process starts.
    must(platform::write_file(settings, fmt::format("Listen 127.0.0.1\nPort {}\nLogLevel Critical\nBasicAuth {} {}\n",
                                                    port, RealProxy::username, RealProxy::password)));
    // With -d it stays in the foreground, so the process started here is the proxy itself and its
    // exit code means something.
    return {"tinyproxy", {"-d", "-c", settings.text()}};
}

platform::Command microsocks(std::uint16_t port) {
    return {"microsocks",
            {"-i", "127.0.0.1", "-p", std::to_string(port), "-u", RealProxy::username, "-P", RealProxy::password}};
}

}  // namespace

bool RealProxy::available() {
    return platform::this_system != platform::System::windows;
}

RealProxy::RealProxy(Kind kind)
    : kind_(kind), folder_(must(platform::Temporary::folder(platform::temp_folder(), "proxy-"))) {
    // Somebody may take the port first, and then the proxy ends at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = free_port();
        process_ =
            must(platform::Process::start(kind == Kind::http ? tinyproxy(port_, folder_.path()) : microsocks(port_)));
        // An exit code ends the polling, and the next attempt starts over with a new port.
        while (!process_->exit_code()) {
            if (Socket::connect(port_)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Each attempt replaces the process, so the message quotes the last one alone.
    throw std::runtime_error("the proxy did not start: " + platform::read_tail(process_->errors(), 4096));
}

std::string RealProxy::url() const {
    return fmt::format("{}://127.0.0.1:{}", kind_ == Kind::http ? "http" : "socks5", port_);
}

}  // namespace harness
