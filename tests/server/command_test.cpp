// The server program itself: the account command and the embedded default run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/cluster.h"
#include "server/jwt.h"
#include "server_fixture.h"

namespace virla::server::test {
namespace {

namespace fs = std::filesystem;

// A child running the server program, with its stdin and stdout as pipes.
class Program {
public:
    // `max_files` (when above 0) lowers the child's descriptor limit.
    Program(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {},
            rlim_t max_files = 0) {
        // Index 0 is the reading end and 1 the writing end. The child reads in[0] and writes
        // out[1], and the test keeps in[1] and out[0].
        int in[2], out[2];
        // On failure the members keep their -1, and the destructor then has nothing to kill or
        // close.
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            // Set after the fork, so the test process's own environment stays unchanged.
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            if (max_files > 0) {
                // Lowering the hard limit with the soft one keeps an unprivileged program from
                // raising it again.
                rlimit lim{max_files, max_files};
                ::setrlimit(RLIMIT_NOFILE, &lim);
            }
            // execv wants non-const pointers. They point into args, whose copy in the child lives
            // until the program is replaced.
            std::vector<char*> argv{const_cast<char*>(VIRLA_SERVER_BIN)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the list by this null. If it fails, the child leaves with 127
            // and does not run on as a second copy of the test.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The test has closed its copies of the child's ends, so line() sees the end of output
        // once the child's side is closed.
        in_ = in[1];
        out_ = out[0];
    }
    ~Program() {
        // A negative status means no exit has been recorded, as when a failed ASSERT leaves the
        // test early. The child is killed so that it does not outlive the test.
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        close_input();
        if (out_ >= 0) ::close(out_);
    }
    // Usable once per child, because it closes the pipe afterwards. The child then sees the end of
    // its input, which for an empty text comes at once.
    void write_input(const std::string& text) {
        if (::write(in_, text.data(), text.size()) != ssize_t(text.size())) ADD_FAILURE() << "stdin write";
        close_input();
    }
    void close_input() {
        if (in_ >= 0) ::close(in_);
        // Makes a second call harmless. The destructor calls this again, and by then the old
        // number could belong to another descriptor.
        in_ = -1;
    }
    // The next line of stdout; nullopt at its end or after 60 s without one.
    std::optional<std::string> line() {
        while (true) {
            // Lines already buffered go out before the pipe is read again, since one read can
            // bring several lines or part of one. After "{\n  \"a" the caller gets "{" and the
            // rest waits in pending_.
            if (auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string l = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return l;
            }
            pollfd p{out_, POLLIN, 0};
            // Zero is the timeout and a negative value an error. The 60 s start again with each
            // chunk that arrives.
            if (::poll(&p, 1, 60'000) <= 0) return std::nullopt;
            char buf[4096];
            ssize_t n = ::read(out_, buf, sizeof buf);
            // At the end of output, text without a closing newline stays in pending_ and is not
            // returned.
            if (n <= 0) return std::nullopt;
            pending_.append(buf, size_t(n));
        }
    }
    void signal(int sig) { ::kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    // Exit status; -1 when it did not end within 60 s (it is killed then).
    int wait() {
        // A child can be reaped only once, so later calls return the remembered status.
        if (status_ >= 0 || pid_ <= 0) return status_;
        // 6000 rounds of 10 ms make up the 60 s.
        for (int i = 0; i < 6000; ++i) {
            int st = 0;
            // WNOHANG returns 0 while the child runs. Death by a signal is reported as 128
            // whatever the signal, so it cannot pass for an exit status of 0, 1 or 2.
            if (::waitpid(pid_, &st, WNOHANG) == pid_) return status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
            ::usleep(10'000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        return status_ = -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = -1;
    // Output read from the pipe but not yet handed out by line().
    std::string pending_;
};

class CommandTest : public ServerTest {};

TEST_F(CommandTest, AddAccountReadsThePasswordFromStandardInput) {
    start();
    // The program works on the same database as the fixture's server, so the accounts it adds can
    // be tried by signing in there.
    const std::string db = std::string("--db=") + std::getenv("VIRLA_TEST_DB");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
    };
    // Order matters: the repeated address needs the row before it. Status 2 stands for a missing
    // address or an unusable password, and 1 for an address that is a duplicate or malformed. One
    // password comes without a newline, to show that both forms are read alike.
    std::vector<Case> cases = {
        {"admin account", {"add-account", "jefa@virla.test", "--admin", "--name=Jefa", db}, "una clave larga\n", 0},
        {"player account", {"add-account", "gato@virla.test", db}, "otra clave larga", 0},
        {"same address again", {"add-account", "GATO@virla.test", db}, "otra clave larga\n", 1},
        {"password too short", {"add-account", "corta@virla.test", db}, "corta\n", 2},
        {"no password", {"add-account", "nada@virla.test", db}, "", 2},
        {"no address", {"add-account", db}, "una clave larga\n", 2},
        {"not an address", {"add-account", "sin-arroba", db}, "una clave larga\n", 1},
    };
    for (const auto& c : cases) {
        Program p(c.args);
        p.write_input(c.input);
        // Reads the output to its end before waiting, since a child blocked on a full pipe would
        // not exit.
        while (p.line()) {
        }
        EXPECT_EQ(p.wait(), c.status) << c.what;
    }
    EXPECT_EQ(sign_in("jefa@virla.test", "una clave larga").status, 200);
    EXPECT_EQ(sign_in("gato@virla.test", "otra clave larga").status, 200) << "the line end is not part of it";
    EXPECT_EQ(sign_in("corta@virla.test", "corta").status, 400);
    auto jefa = store_->account_by_email("jefa@virla.test");
    ASSERT_TRUE(jefa);
    EXPECT_TRUE(jefa->admin);
    // rfind with position 0 tests for a prefix: it returns 0 only if the text starts with it.
    EXPECT_EQ(jefa->password_hash.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(jefa->password_hash.find("una clave larga"), std::string::npos);
    EXPECT_FALSE(store_->account_by_email("gato@virla.test")->admin);
}

// Reads the online.json the server prints after it starts.
Json printed_config(Program& p) {
    std::string text;
    bool in = false;
    while (auto l = p.line()) {
        // The configuration starts at a line that is exactly "{" and ends at one that is exactly
        // "}". Indented braces of nested objects do not match, and lines before the start are
        // skipped.
        if (*l == "{") in = true;
        if (in) text += *l + "\n";
        if (in && *l == "}") break;
    }
    // Broken or cut-off text gives a discarded value instead of an exception, which callers catch
    // with is_object(). As the read blocks until the text is printed, it also serves as the wait
    // for the server to start.
    return Json::parse(text, nullptr, false);
}

TEST_F(CommandTest, DefaultRunStartsItsOwnClusterAndPrintsTheConfiguration) {
    if (postgres_bin_dir().empty()) GTEST_SKIP() << "PostgreSQL programs missing";
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char base_text[] = "/tmp/virla_run.XXXXXX";
    ASSERT_TRUE(::mkdtemp(base_text));
    fs::path base = base_text;
    ::chmod(base.c_str(), 0755);  // the postgres user must reach the cluster folder under root
    std::vector<std::pair<std::string, std::string>> env = {{"XDG_DATA_HOME", (base / "data").string()},
                                                            {"XDG_CONFIG_HOME", (base / "config").string()}};
    fs::path cluster = base / "data" / "virla" / "postgres";
    fs::path secret = base / "config" / "virla-server" / "jwt_secret";

    {
        // Without --db the command works on the embedded cluster under base. It has to finish
        // before the runs below, the second of which signs in with this account.
        Program account({"add-account", "prueba@virla.test"}, env);
        account.write_input("una clave larga\n");
        while (account.line()) {
        }
        ASSERT_EQ(account.wait(), 0);
    }
    std::string first_key;
    // Two runs over the same folders show what has to outlive a restart: the key, the account and
    // the signing secret.
    for (int run = 0; run < 2; ++run) {
        // The second run also turns on a test switch.
        Program p(run == 0 ? std::vector<std::string>{"--port=0"}
                           : std::vector<std::string>{"--port=0", "--test-refuse-joins=1"},
                  env);
        Json online = printed_config(p);
        ASSERT_TRUE(online.is_object()) << "run " << run;
        std::string url = online.value("supabase_url", "");
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
        EXPECT_EQ(online["send_hz"], 10);
        std::string key = online.value("publishable_key", "");
        EXPECT_FALSE(key.empty());
        if (run == 0) first_key = key;
        EXPECT_EQ(key, first_key) << "the key survives a restart";

        // It answers on that address, with that key.
        uint16_t port = uint16_t(std::stoi(url.substr(std::string("http://127.0.0.1:").size())));
        WsClient ok(port, key), wrong(port, "otra");
        EXPECT_TRUE(ok.ok());
        EXPECT_FALSE(wrong.ok());
        if (run == 1) {
            Reply signed_in = http_request(port, "POST", "/auth/v1/token?grant_type=password",
                                    Json{{"email", "prueba@virla.test"}, {"password", "una clave larga"}}.dump(),
                                    {{"apikey", key}});
            EXPECT_EQ(signed_in.status, 200) << signed_in.body;
            // Tokens are signed with the kept secret; the switch refuses the first join only.
            std::ifstream in(secret);
            std::string key_text;
            // getline leaves out the line end, which would otherwise become part of the key and
            // spoil the signature.
            std::getline(in, key_text);
            int64_t now = std::time(nullptr);
            // Made here from the secret file alone. The second join accepts it, so the running
            // server must be using that same secret.
            std::string token = sign_token({"prueba", "prueba@virla.test", "authenticated", now + 600, now, ""}, key_text);
            Json first = ok.join("realtime:virla:GATO-11", token, "prueba", 1);
            EXPECT_NE(first["payload"]["response"].dump().find("MissingPartition"), std::string::npos) << first;
            EXPECT_EQ(ok.join("realtime:virla:GATO-11", token, "prueba", 2)["payload"]["status"], "ok");
        }

        p.signal(SIGTERM);
        // Waits for the end of output, so that a server still printing while it shuts down cannot
        // block on the pipe.
        while (p.line()) {
        }
        EXPECT_EQ(p.wait(), 0);
        // PostgreSQL removes this lock file on an orderly shutdown, so a file left behind would
        // mean the cluster is running or was killed.
        EXPECT_FALSE(fs::exists(cluster / "data" / "postmaster.pid")) << "the cluster it started is stopped";
    }
    // The cluster listens on no TCP address; the signing secret lies outside the data folder.
    std::ifstream conf(cluster / "data" / "postgresql.conf");
    std::string text((std::istreambuf_iterator<char>(conf)), {});
    // An empty value leaves PostgreSQL with Unix sockets only.
    EXPECT_NE(text.find("listen_addresses = ''"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    // Readable and writable by the owner alone. The mask leaves out the file type bits that
    // st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GE(st.st_size, 64);
    std::error_code ec;
    fs::remove_all(base, ec);
}

// A temporary folder for the server's per-user files, removed at the end.
struct TempHome {
    TempHome() {
        char text[] = "/tmp/virla_home.XXXXXX";
        // If no folder can be made, base stays empty, which tests can check before they start a
        // program.
        if (::mkdtemp(text)) base = text;
        ::chmod(base.c_str(), 0755);  // the postgres user must reach the cluster folder under root
    }
    ~TempHome() {
        std::error_code ec;
        // A test that fails midway or kills its server can leave the cluster running. It has to
        // stop before its data folder is deleted, and the lock file tells whether to try.
        if (fs::exists(cluster() / "data" / "postmaster.pid")) stop_cluster(cluster().string());
        fs::remove_all(base, ec);
    }
    std::vector<std::pair<std::string, std::string>> env() const {
        return {{"XDG_DATA_HOME", (base / "data").string()}, {"XDG_CONFIG_HOME", (base / "config").string()}};
    }
    fs::path cluster() const { return base / "data" / "virla" / "postgres"; }
    fs::path base;
};

TEST_F(CommandTest, HelpPrintsTheUsageAndAnUnknownOptionIsAnError) {
    TempHome home;
    ASSERT_FALSE(home.base.empty());
    struct Case {
        std::vector<std::string> args;
        int status;
        bool usage_on_stdout;
    };
    // The help rows hold even next to another option or after the command name. --port is refused
    // for add-account, so options belong to their own command.
    std::vector<Case> cases = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"--port=0", "--help"}, 0, true},
        {{"add-account", "--help"}, 0, true},
        {{"--nope"}, 2, false},
        {{"--port=0", "--verbose"}, 2, false},
        {{"add-account", "x@virla.test", "--port=1"}, 2, false},
        {{"borrar-todo"}, 2, false},
        {{"serve", "de-mas"}, 2, false},
    };
    for (const auto& c : cases) {
        Program p(c.args, home.env());
        p.close_input();
        std::string out;
        while (auto l = p.line()) out += *l + "\n";
        EXPECT_EQ(p.wait(), c.status) << c.args[0];
        // Only stdout is captured. The usage belongs there when asked for, and must not appear
        // there after an error.
        EXPECT_EQ(out.find("uso:") != std::string::npos, c.usage_on_stdout) << c.args[0] << ": " << out;
        if (c.usage_on_stdout) EXPECT_NE(out.find("add-account CORREO"), std::string::npos);
    }
    // Holds only if the arguments are checked before anything is created on disk, in the error
    // rows as well as the help rows.
    EXPECT_TRUE(fs::is_empty(home.base)) << "no cluster, secret or folder was made";
}

// PID of the cluster's postmaster, from its lock file; 0 when none.
pid_t postmaster_pid(const fs::path& cluster) {
    std::ifstream in(cluster / "data" / "postmaster.pid");
    // The PID is the first line of the file. Without a file the read fails and leaves the 0. After
    // a crash the file can remain, so the number may belong to a process that is gone.
    long pid = 0;
    in >> pid;
    return pid_t(pid);
}

Reply sign_in_at(uint16_t port, const std::string& key, const std::string& email, const std::string& password) {
    return http_request(port, "POST", "/auth/v1/token?grant_type=password",
                        Json{{"email", email}, {"password", password}}.dump(), {{"apikey", key}});
}

TEST_F(CommandTest, TheEmbeddedClusterComesBackAfterACrash) {
    if (postgres_bin_dir().empty()) GTEST_SKIP() << "PostgreSQL programs missing";
    TempHome home;
    {
        Program account({"add-account", "gato@virla.test"}, home.env());
        account.write_input("una clave larga\n");
        while (account.line()) {
        }
        ASSERT_EQ(account.wait(), 0);
    }
    // Takes the port from the end of the printed address, as each run gets a new one.
    auto port_of = [](const Json& online) {
        std::string url = online.value("supabase_url", "");
        return uint16_t(std::stoi(url.substr(std::string("http://127.0.0.1:").size())));
    };
    Program first({"--port=0"}, home.env());
    Json online = printed_config(first);
    ASSERT_TRUE(online.is_object());
    uint16_t port = port_of(online);
    std::string key = online["publishable_key"];
    // Shows that the account works before the crash, so later refusals can only come from the
    // outage.
    ASSERT_EQ(sign_in_at(port, key, "gato@virla.test", "una clave larga").status, 200);

    // The database dies under a running server: it answers "unavailable", never "wrong
    // password", and is back once it has started the cluster again.
    pid_t pm = postmaster_pid(home.cluster());
    ASSERT_GT(pm, 0);
    // SIGKILL gives the postmaster no chance to shut down or to remove its lock file, as in a real
    // crash.
    ASSERT_EQ(::kill(pm, SIGKILL), 0);
    int status = 0;
    // Up to 600 tries 100 ms apart, so about a minute plus the time of the requests, ending at the
    // first success.
    for (int i = 0; i < 600 && status != 200; ++i) {
        status = sign_in_at(port, key, "gato@virla.test", "una clave larga").status;
        // Checked on every try: a single 400 would mean the outage was taken for a wrong password.
        EXPECT_TRUE(status == 200 || status == 503) << status;
        if (status != 200) ::usleep(100'000);
    }
    EXPECT_EQ(status, 200) << "the server reconnected";

    // Both die; a new server started right away waits for the cluster instead of giving up.
    first.signal(SIGKILL);
    // The server has to be gone before the cluster is killed, or it could start the cluster again.
    first.wait();
    // Read again because the restarted cluster has a new postmaster with another PID.
    pm = postmaster_pid(home.cluster());
    ASSERT_GT(pm, 0);
    ASSERT_EQ(::kill(pm, SIGKILL), 0);
    Program second({"--port=0"}, home.env());
    Json again = printed_config(second);
    ASSERT_TRUE(again.is_object()) << "the second server came up";
    // Uses the key printed by the first server, so the key must have survived the crash too.
    EXPECT_EQ(sign_in_at(port_of(again), key, "gato@virla.test", "una clave larga").status, 200);
    second.signal(SIGTERM);
    while (second.line()) {
    }
    EXPECT_EQ(second.wait(), 0);
}

// CPU seconds a process has used, from /proc.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The second field is the program name in parentheses and may itself hold spaces or
    // parentheses, so counting starts after the last one.
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the space after it. For "12 (a b) S 1 ..." the rest begins with
    // "S", which is field 3 and the reason the loop starts at 3.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        // Fields 14 and 15 are the user and system time in clock ticks. At 100 ticks a second, 30
        // and 20 ticks give 0.5 s.
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

TEST_F(CommandTest, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
    TempHome home;
    // Uses the test database instead of an embedded cluster, and keeps its configuration in the
    // temporary folder. The final 64 is the descriptor limit.
    Program p({"--port=0", std::string("--db=") + std::getenv("VIRLA_TEST_DB"),
               "--config-dir=" + (home.base / "config").string()},
              {}, 64);
    Json online = printed_config(p);
    ASSERT_TRUE(online.is_object());
    std::string url = online["supabase_url"];
    uint16_t port = uint16_t(std::stoi(url.substr(std::string("http://127.0.0.1:").size())));
    std::string key = online["publishable_key"];

    // Far more connections than the server has descriptors for: the rest wait in its backlog.
    std::vector<int> held;
    for (int i = 0; i < 150; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes a connection before the server accepts it, so these can succeed
        // while the server has no descriptor left.
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) held.push_back(fd);
        else if (fd >= 0) ::close(fd);
    }
    // More than the limit of 64, so the server cannot have accepted them all.
    ASSERT_GT(held.size(), 64u);
    ::usleep(300'000);
    // Taken after a 300 ms pause, so the work of accepting the first connections is not counted.
    double before = cpu_seconds(p.pid());
    ::usleep(2'000'000);
    double used = cpu_seconds(p.pid()) - before;
    // cpu_seconds() gives -1 for a process that is gone, which makes the difference negative.
    // Without this check a dead server would pass as an idle one.
    EXPECT_GE(used, 0);
    EXPECT_LT(used, 0.5) << "a spinning accept loop burns the whole 2 s";

    for (int fd : held) ::close(fd);
    int status = 0;
    // At most 200 tries 50 ms apart, about 10 s, because the server needs time to notice the
    // closed connections.
    for (int i = 0; i < 200 && status != 401; ++i) {
        // Sends the key but no access token, so 401 is the server's own answer and shows that it
        // is handling requests again.
        status = http_request(port, "GET", "/rest/v1/virla_partidas?select=ranura", "", {{"apikey", key}}).status;
        if (status != 401) ::usleep(50'000);
    }
    EXPECT_EQ(status, 401) << "serving again once descriptors are free";
    p.signal(SIGTERM);
    while (p.line()) {
    }
    EXPECT_EQ(p.wait(), 0);
}

}  // namespace
}  // namespace virla::server::test
