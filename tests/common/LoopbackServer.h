#pragma once
// Real HTTP(S) servers on 127.0.0.1 for the download tests, on a port the system picks. Each
// runs on its own threads from construction until destruction.

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
public:
    // Plain HTTP; `routes` sets the handlers before the server starts listening.
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes);
    // HTTPS with the given certificate and key files.
    LoopbackServer(const std::string& certFile, const std::string& keyFile,
                   const std::function<void(httplib::Server&)>& routes);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https for the TLS server).
    std::string Url(const std::string& path) const;

private:
    void Run(const std::function<void(httplib::Server&)>& routes);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
};

// A socket that listens and never accepts: connections complete in the kernel, and nothing is
// ever read or answered, like a server that hangs.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string Url(const std::string& path) const;

private:
    int socket_ = -1;
    int port_ = 0;
};

// A self-signed certificate for 127.0.0.1, made with the openssl tool in a fresh temporary
// folder that goes with the object. Empty paths when the tool failed.
struct SelfSignedCert {
    SelfSignedCert();
    ~SelfSignedCert();
    SelfSignedCert(const SelfSignedCert&) = delete;
    SelfSignedCert& operator=(const SelfSignedCert&) = delete;
    std::string folder;
    std::string certFile;
    std::string keyFile;
};

} // namespace testing_support
