#pragma once

// Servers on the loopback address that the link-check tests and the benchmark start for
// themselves: a web server with a route per behaviour, a raw socket server that never answers
// or trickles, and an FTP server run from Debian's pyftpdlib.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <httplib.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mosswick::test {

// The resolver entry that sends Host, on Port, to the loopback address ("host:port:address", as
// CURLOPT_RESOLVE takes it), and the address of Path there: a test's own host names.
inline std::string LoopbackEntry(const std::string& Host, int Port) {
    return Host + ":" + std::to_string(Port) + ":127.0.0.1";
}
inline std::string HostUrl(const std::string& Host, int Port, const std::string& Path) {
    return "http://" + Host + ":" + std::to_string(Port) + Path;
}

// What the loopback web servers below share: an httplib server on a port of its own, its
// thread, and the lock and wake-up their handlers wait on until the server stops.
class TLoopbackHttp {
public:
    TLoopbackHttp(const TLoopbackHttp&) = delete;
    TLoopbackHttp& operator=(const TLoopbackHttp&) = delete;
    int Port() const { return port_; }

protected:
    TLoopbackHttp() = default;
    ~TLoopbackHttp() = default;
    // Serves on a free port, once the routes are set.
    void Listen() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("cannot bind a loopback web server");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop that came before the thread took up listening would be missed, and the join
        // in Stop would wait for good: the server is handed out only once it listens.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > limit) {
                thread_.detach();
                throw std::runtime_error("a loopback web server did not start listening");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Wakes every waiting handler and ends the server: the first step of a server's destructor,
    // while the state its handlers use still stands.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }

    httplib::Server server_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;

private:
    std::thread thread_;
    int port_ = 0;
};

// A web server on 127.0.0.1 with a free port. Routes:
//   /status/N[/NAME]  answers status N with a short body (NAME tells links apart, see Served)
//   /redirect         301 to /status/200
//   /go/N/REST        a redirection with status N (301, 302, 303, 307, 308) to /REST, so
//                     /go/301/go/302/status/200 is a chain of a permanent and a temporary one
//   /loop             302 to itself
//   /tofile           302 to a file: address
//   /endless          200 with a body that never ends
//   /stall            200 whose body does not come until the server stops
//   /slow/MS          200 after MS milliseconds
//   /slowpage/MS      the same with a page of 32 KB, as a real site's page starts
//   /held/KEY         200 once the test lets held answers go (Release) or the server stops: a
//                     check that is surely still out, however slow or quick the machine is
//   /flaky/KEY        503 the first time KEY is asked for, 200 afterwards
//   /busy/S           429 with "Retry-After: S" the first time, 200 afterwards
//   /turns/KEY        404 and 200 by turns, 404 first
//   /botwall/CODE     CODE unless the User-Agent holds "Mozilla/", as many sites answer
//                     clients that do not name themselves in the usual crawler form
//   /moveto/N         301 to a working page whose address (see LongAddress) is N bytes long
//   anything          records the request's headers (see Seen) and its path (see Served)
class TWebServer : public TLoopbackHttp {
public:
    TWebServer() {
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/status/(\d+)(/\w+)?)",
                    [](const httplib::Request& req, httplib::Response& res) {
                        res.status = std::stoi(req.matches[1]);
                        res.set_header("Connection", "close");
                        res.set_content("body", "text/plain");
                    });
        server_.Get(R"(/botwall/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const bool crawlerForm =
                req.get_header_value("User-Agent").find("Mozilla/") != std::string::npos;
            res.status = crawlerForm ? 200 : std::stoi(req.matches[1]);
            res.set_content("page", "text/html");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/status/200", 301);
        });
        server_.Get(R"(/go/(30[12378])(/.*))",
                    [](const httplib::Request& req, httplib::Response& res) {
                        res.set_redirect(req.matches[2].str(), std::stoi(req.matches[1]));
                    });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop", 302);
        });
        server_.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname", 302);
        });
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t, httplib::DataSink& sink) {
                                                 static const std::string block(64 * 1024, 'x');
                                                 return sink.write(block.data(), block.size());
                                             });
        });
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink&) {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
                return false;
            });
        });
        const auto slowly = [this](const httplib::Request& req) {
            std::unique_lock lock(mutex_);
            ++inFlight_;
            peak_ = std::max(peak_, inFlight_);
            wake_.wait_for(lock, std::chrono::milliseconds(std::stoi(req.matches[1])),
                           [this] { return stopping_; });
            --inFlight_;
        };
        server_.Get(R"(/slow/(\d+))",
                    [slowly](const httplib::Request& req, httplib::Response& res) {
                        slowly(req);
                        res.set_content("ok", "text/plain");
                    });
        server_.Get(R"(/slowpage/(\d+))",
                    [slowly](const httplib::Request& req, httplib::Response& res) {
                        slowly(req);
                        static const std::string page =
                            "<!DOCTYPE html><html><head><title>A page</title></head><body>" +
                            std::string(32 * 1024, 'x') + "</body></html>";
                        res.set_content(page, "text/html; charset=utf-8");
                    });
        server_.Get(R"(/held/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::unique_lock lock(mutex_);
                const int arrived = holdEpoch_;
                ++inFlight_;
                peak_ = std::max(peak_, inFlight_);
                wake_.wait(lock, [&] { return releasedEpoch_ >= arrived || stopping_; });
                --inFlight_;
            }
            res.set_content("ok", "text/plain");
        });
        // Answers Status (with Retry-After, when given) the first time a path is asked for.
        const auto onceThen200 = [this](const std::string& Path, int Status,
                                        const std::string& RetryAfter, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            if (asked_[Path]++ == 0) {
                res.status = Status;
                if (!RetryAfter.empty())
                    res.set_header("Retry-After", RetryAfter);
            }
            res.set_content("body", "text/plain");
        };
        server_.Get(R"(/flaky/(\w+))",
                    [onceThen200](const httplib::Request& req, httplib::Response& res) {
                        onceThen200(req.path, 503, "", res);
                    });
        server_.Get(R"(/busy/(\d+))",
                    [onceThen200](const httplib::Request& req, httplib::Response& res) {
                        onceThen200(req.path, 429, req.matches[1], res);
                    });
        server_.Get(R"(/turns/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.status = asked_[req.path]++ % 2 == 0 ? 404 : 200;
            res.set_content("body", "text/plain");
        });
        server_.Get(R"(/moveto/(\d+))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        res.set_redirect(LongAddress(std::stoul(req.matches[1])), 301);
                    });
        // Counted as they arrive, before any answer: a client that has its answer finds its
        // request among them.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            ++requests_;
            ++served_[req.path];
            last_ = req.headers;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        Listen();
    }

    ~TWebServer() { Stop(); }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }

    // An address of this server, Length bytes long (at least that of /status/200?pad=), that
    // answers 200.
    std::string LongAddress(std::size_t Length) const {
        std::string address = Url("/status/200?pad=");
        address.resize(std::max(Length, address.size()), 'x');
        return address;
    }

    // A header of the last request that came ("" when absent), and how many came.
    std::string Seen(const std::string& header) {
        std::lock_guard lock(mutex_);
        const auto it = last_.find(header);
        return it == last_.end() ? std::string() : it->second;
    }
    int Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // How many requests for Path (without its query) were served.
    int Served(const std::string& Path) {
        std::lock_guard lock(mutex_);
        const auto it = served_.find(Path);
        return it == served_.end() ? 0 : it->second;
    }
    // Most /slow and /held requests that were being answered at one time.
    int PeakSlow() {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    // Release: the /held requests answer, those waiting and those still to come, until Hold
    // makes the ones that come later wait again. A server starts holding.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            releasedEpoch_ = holdEpoch_;
        }
        wake_.notify_all();
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        if (releasedEpoch_ == holdEpoch_)
            ++holdEpoch_;
    }

private:
    int holdEpoch_ = 0;
    int releasedEpoch_ = -1;
    int requests_ = 0;
    int inFlight_ = 0;
    int peak_ = 0;
    httplib::Headers last_;
    std::map<std::string, int> asked_;
    std::map<std::string, int> served_;
};

// A TCP server on 127.0.0.1 that accepts connections and then says nothing at all, sends an
// endless status line one byte at a time, answers every request with fixed bytes, or resets
// the connection once the request has come.
class TRawServer {
public:
    enum TMode { rmSilent, rmTrickle, rmReply, rmReset };

    explicit TRawServer(TMode mode, std::chrono::milliseconds pace = std::chrono::seconds(1))
        : mode_(mode), pace_(pace) {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    // rmReply: Reply is sent as the answer to every request, then the connection is closed.
    explicit TRawServer(std::string Reply) : mode_(rmReply), reply_(std::move(Reply)) {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }

    ~TRawServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        for (auto& t : tricklers_)
            t.join();
        for (int fd : clients_)
            ::close(fd);
        ::close(listener_);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Accepted() const { return accepted_; }

    // A socket listening on a free loopback port.
    static int ListenOnLoopback(int& port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port = ntohs(addr.sin_port);
        return fd;
    }

    // A loopback port on which nothing listens (it was free a moment ago).
    static int ClosedPort() {
        int port = 0;
        ::close(ListenOnLoopback(port));
        return port;
    }

private:
    void Serve() {
        while (!stopping_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            clients_.push_back(fd);
            ++accepted_;
            if (mode_ == rmReply || mode_ == rmReset)
                Answer(fd);
            if (mode_ == rmTrickle)
                tricklers_.emplace_back([this, fd] {
                    static const char line[] = "HTTP/1.1 200 OK\r\nX-Padding: ";
                    for (std::size_t i = 0; !stopping_; ++i) {
                        const char c = i < sizeof line - 1 ? line[i] : 'x';
                        if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                            break;
                        std::this_thread::sleep_for(pace_);
                    }
                });
        }
    }

    // Waits for the request's blank line, then replies or resets.
    void Answer(int fd) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        if (mode_ == rmReset) {
            const linger abortive{1, 0}; // closing now sends a reset, not an orderly end
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            ::close(fd);
            clients_.pop_back();
            return;
        }
        ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_RDWR);
    }

    TMode mode_;
    std::string reply_;
    std::chrono::milliseconds pace_{0};
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
    std::vector<int> clients_;
    std::vector<std::thread> tricklers_;
};

// Debian's pyftpdlib serving a folder read-only to anonymous users on a free loopback port.
class TFtpServer {
public:
    explicit TFtpServer(const std::string& folder) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("/usr/bin/python3", {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-d",
                                            QString::fromStdString(folder)});
        if (!process_.waitForStarted(30000))
            throw std::runtime_error("cannot start /usr/bin/python3 -m pyftpdlib");
        // The server names its port once it listens.
        static const QRegularExpression ready(R"(starting FTP server on 127\.0\.0\.1:(\d+))");
        QByteArray log;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            process_.waitForReadyRead(200);
            log += process_.readAll();
            const auto match = ready.match(QString::fromUtf8(log));
            if (match.hasMatch()) {
                port_ = match.captured(1).toInt();
                return;
            }
            if (process_.state() == QProcess::NotRunning)
                break;
        }
        throw std::runtime_error("pyftpdlib did not start: " + log.toStdString());
    }

    ~TFtpServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    std::string Url(const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    QProcess process_;
    int port_ = 0;
};

// A web server on 127.0.0.1 that stands for many hosts: links name hosts of their own
// ("a.test", "busy.test"), mapped to 127.0.0.1 by the probe's resolver entries (Resolve), and
// the server tells them apart by the Host header. It counts, per host, the requests it was
// answering at one time, those it got, and the 429s it sent. Routes:
//   /page/MS[/NAME]   200 after MS milliseconds
//   /gone[/NAME]      404
// A host made busy (Busy) answers 429 with a Retry-After to a request beyond AtOnce at one time
// or beyond PerSecond begun within the last second. While Hold is on, answers wait for Release.
class THostServer : public TLoopbackHttp {
public:
    struct TCounts {
        int Requests = 0;
        int InFlight = 0;
        int Peak = 0;
        int TooMany = 0; // 429s sent
    };

    THostServer() {
        server_.set_keep_alive_max_count(1);
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_.Get(R"(/page/(\d+)(/.*)?)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        const std::string host = HostOf(req);
                        std::unique_lock lock(mutex_);
                        TCounts& counts = hosts_[host];
                        ++counts.Requests;
                        if (Refuses(host, counts)) {
                            ++counts.TooMany;
                            res.status = 429;
                            res.set_header("Retry-After", busy_[host].RetryAfter);
                            return;
                        }
                        ++counts.InFlight;
                        counts.Peak = std::max(counts.Peak, counts.InFlight);
                        ++inFlight_;
                        peak_ = std::max(peak_, inFlight_);
                        const auto until = std::chrono::steady_clock::now() +
                                           std::chrono::milliseconds(std::stoi(req.matches[1]));
                        wake_.wait_until(lock, until, [this] { return stopping_; });
                        wake_.wait(lock, [this] { return !holding_ || stopping_; });
                        --hosts_[host].InFlight;
                        --inFlight_;
                        res.set_content("ok", "text/plain");
                    });
        server_.Get(R"(/gone(/.*)?)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hosts_[HostOf(req)].Requests;
            res.status = 404;
        });
        // Sends the check on to the address in "to", wherever that is.
        server_.Get("/away", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hosts_[HostOf(req)].Requests;
            res.set_redirect(req.get_param_value("to"), 302);
        });
        Listen();
    }

    ~THostServer() { Stop(); }

    std::string Url(const std::string& Host, const std::string& Path) const {
        return HostUrl(Host, Port(), Path);
    }
    // The resolver entry that sends Host to this server.
    std::string Resolve(const std::string& Host) const { return LoopbackEntry(Host, Port()); }

    void Busy(const std::string& Host, int AtOnce, int PerSecond, std::string RetryAfter) {
        std::lock_guard lock(mutex_);
        busy_[Host] = {AtOnce, PerSecond, std::move(RetryAfter), {}};
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        wake_.notify_all();
    }

    TCounts Counts(const std::string& Host) {
        std::lock_guard lock(mutex_);
        return hosts_[Host];
    }
    std::map<std::string, TCounts> AllCounts() {
        std::lock_guard lock(mutex_);
        return hosts_;
    }
    // Requests being answered at this moment, and the most at one time, over all hosts.
    int InFlight() {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }
    int Peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    struct TBusy {
        int AtOnce;
        int PerSecond;
        std::string RetryAfter;
        std::vector<std::chrono::steady_clock::time_point> Taken;
    };

    static std::string HostOf(const httplib::Request& req) {
        const std::string host = req.get_header_value("Host");
        return host.substr(0, host.rfind(':'));
    }

    // Under mutex_: whether a busy host turns this request away; if not, it is taken.
    bool Refuses(const std::string& Host, const TCounts& Counts) {
        const auto busy = busy_.find(Host);
        if (busy == busy_.end())
            return false;
        const auto now = std::chrono::steady_clock::now();
        auto& taken = busy->second.Taken;
        std::erase_if(taken, [&](auto At) { return At <= now - std::chrono::seconds(1); });
        if (Counts.InFlight >= busy->second.AtOnce ||
            static_cast<int>(taken.size()) >= busy->second.PerSecond)
            return true;
        taken.push_back(now);
        return false;
    }

    bool holding_ = false;
    int inFlight_ = 0;
    int peak_ = 0;
    std::map<std::string, TCounts> hosts_;
    std::map<std::string, TBusy> busy_;
};

// A host that drops every connection attempt: a loopback listener whose queue of connections
// not yet accepted is full, so the system drops further SYNs and a client's connect times out,
// as with a host that drops packets, with no rule of the firewall.
class TDroppingHost {
public:
    // On Address (a loopback address in host order) and Port, or a free port when 0.
    explicit TDroppingHost(std::uint32_t Address = INADDR_LOOPBACK, int Port = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(Address);
        addr.sin_port = htons(static_cast<std::uint16_t>(Port));
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(addr.sin_port);
        // Fills the queue: the first connection or two are taken into it and never accepted.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fillers_.push_back(fd);
        }
    }
    ~TDroppingHost() {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listener_);
    }
    TDroppingHost(const TDroppingHost&) = delete;
    TDroppingHost& operator=(const TDroppingHost&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& Host, const std::string& Path) const {
        return HostUrl(Host, port_, Path);
    }
    std::string Resolve(const std::string& Host) const { return LoopbackEntry(Host, port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

} // namespace mosswick::test
