#pragma once
// A headless player run as another process: commands go to its standard input, its report
// lines come back from its standard output. Each `Client` is one player on a computer of its
// own (its own data folder).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_dir.h"

namespace virla::online_test {

class Client {
public:
    // `world` is the one the headless player holds: "session" (none), "mirror", "shared", "goose" or "lagoon".
    Client(const std::string& address, const std::string& key, const std::string& world = "session")
        : home_("online_client") {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            const std::string folder = home_.path().string();
            ::execl(VIRLA_ONLINE_CLIENT, VIRLA_ONLINE_CLIENT, address.c_str(), key.c_str(), folder.c_str(),
                    world.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Client() {
        if (pid_ <= 0) return;
        write_line("quit");
        ::close(to_);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10000);
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        ::close(from_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Runs one command and gives the lines it reported until its "done".
    std::vector<std::string> run(const std::string& command) {
        const size_t from = lines_.size();
        write_line(command);
        const std::string word = command.substr(0, command.find(' '));
        EXPECT_TRUE(wait_line("done " + word, from)) << command;
        return {lines_.begin() + static_cast<long>(from), lines_.end()};
    }
    // Runs commands one after another.
    void script(std::initializer_list<std::string> commands) {
        for (const std::string& c : commands) run(c);
    }
    // Frames until the client reports a line with the text (after the last command).
    bool wait(const std::string& text) {
        auto got = run("wait " + text);
        for (const auto& l : got)
            if (l == "timeout " + text) {
                std::string all;
                for (const auto& seen : lines_) all += "  " + seen + "\n";
                ADD_FAILURE() << "never saw \"" << text << "\"; the client reported:\n" << all;
                return false;
            }
        return true;
    }
    // Signs in; the user id.
    std::string login(const std::string& mail, const std::string& password = "clave-secreta") {
        for (const std::string& l : run("login " + mail + " " + password))
            if (l.rfind("login ok ", 0) == 0) return id_ = l.substr(9);
        ADD_FAILURE() << "no sign-in for " << mail;
        return "";
    }
    // Until `other` has received everything this player sent so far: a numbered mark follows
    // it, and one sender's messages arrive in the order sent. (Players that run their own
    // time as fast as they can never assume a message came within some amount of it.)
    bool sync_to(Client& other) {
        const std::string k = std::to_string(++marks_);
        run("mark " + k);
        return other.wait("mark " + id_ + " " + k + " end");
    }
    // Every line so far that contains the text.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines_) n += l.find(text) != std::string::npos;
        return n;
    }
    bool saw(const std::string& text) const { return count(text) > 0; }
    bool has_line(const std::string& line) const { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); }
    const std::vector<std::string>& lines() const { return lines_; }
    // The report line that starts with `prefix` ("" when none).
    std::string report(const std::string& prefix) {
        for (const std::string& l : run("report"))
            if (l.rfind(prefix, 0) == 0) return l;
        return "";
    }
    std::string query() {
        for (const std::string& l : run("query"))
            if (l.rfind("query ", 0) == 0) return l;
        return "";
    }

private:
    void write_line(const std::string& line) {
        const std::string text = line + "\n";
        (void)!::write(to_, text.data(), text.size());
    }
    // Reads lines until one (from index `from`) equals `line`; about 60 s at most.
    bool wait_line(const std::string& line, size_t from) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            for (size_t i = from; i < lines_.size(); ++i)
                if (lines_[i] == line) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd fd{from_, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending_.append(buffer, static_cast<size_t>(n));
            size_t cut;
            while ((cut = pending_.find('\n')) != std::string::npos) {
                lines_.push_back(pending_.substr(0, cut));
                pending_.erase(0, cut + 1);
            }
        }
    }

    test_support::TempDir home_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    std::string id_;
    int marks_ = 0;
};

// Until each of two players in one session has the other's state. A player standing still
// sends only a keep-alive state a second, and only while it runs its own time: each runs past
// one while the other is in, and a mark makes sure it arrived.
inline bool states_met(Client& a, const std::string& a_id, Client& b, const std::string& b_id) {
    for (auto [from, from_id, to] : {std::tuple{&a, a_id, &b}, std::tuple{&b, b_id, &a}}) {
        from->run("run 1.1");
        if (!from->sync_to(*to) || !to->wait("event state " + from_id)) return false;
    }
    return true;
}

}  // namespace virla::online_test
