/*
 * Gives tests local endpoints that answer through supplied handlers or stay silent, plus the
 * certificate files that the TLS constructor takes. Ports are known only once a constructor has
 * finished, so URLs are built from the live object.
 */
#include "common/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

LoopbackServer::LoopbackServer(const std::function<void(httplib::Server&)>& routes)
    : server_(std::make_unique<httplib::Server>()) {
    Run(routes);
}

LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile,
                               const std::function<void(httplib::Server&)>& routes)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())),
      tls_(true) {
    Run(routes);
}

void LoopbackServer::Run(const std::function<void(httplib::Server&)>& routes) {
    // Handlers are registered before the listening thread exists, so the two never touch the
    // routes at once.
    routes(*server_);
    // One request per connection: a kept-alive connection would hold the server's shutdown
    // for its whole keep-alive time.
    server_->set_keep_alive_max_count(1);
    // Binding on the caller's thread makes the port known on return and lets a failure throw
    // before any thread has started.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the loopback server could not bind a port");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

LoopbackServer::~LoopbackServer() {
    // Stopping ends the listen call, which lets the join return; destroying a thread that is still
    // joinable would terminate the process.
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string LoopbackServer::Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

SilentListener::SilentListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then writes the chosen port back into `address`,
    // in network byte order.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 8) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the silent listener could not open a socket");
    }
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

std::string SilentListener::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

SelfSignedCert::SelfSignedCert() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "skyreach-tls-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` becomes the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    // Set before the tool runs, so the destructor removes the folder even when no certificate came
    // out.
    folder = pattern;
    const std::string cert = folder + "/cert.pem";
    const std::string key = folder + "/key.pem";
    // -nodes leaves the key without a passphrase, so nothing prompts for one.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
        "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0 && fs::exists(cert) && fs::exists(key)) {
        certFile = cert;
        keyFile = key;
    }
}

SelfSignedCert::~SelfSignedCert() {
    if (!folder.empty()) {
        // The error_code overload reports a failed removal without throwing, as an exception
        // leaving a destructor would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace testing_support
