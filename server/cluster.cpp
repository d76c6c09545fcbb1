/*
 * Runs a PostgreSQL cluster through its command-line programs, and works out the folders and key
 * files the server uses. start_cluster prepares the folder, runs initdb the first time, and starts
 * the server unless it is already up; stop_cluster derives the data path the same way, so both
 * need the same folder. External programs go through run_program, which blocks until they end. The
 * cluster calls report failure as text, and load_or_create_key through its error argument.
 */
#include "server/cluster.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace virla::server {

namespace fs = std::filesystem;

namespace {
bool as_root() { return ::geteuid() == 0; }

// As root, "pg_ctl status" becomes "runuser -u postgres -- pg_ctl status". The "--" ends runuser's
// own options, so that flags such as -D reach the program.
std::vector<std::string> as_cluster_user(std::vector<std::string> argv) {
    if (as_root()) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
}

// A quote inside a postgresql.conf string is written twice: /srv/o'neil becomes '/srv/o''neil'.
std::string conf_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
    return "/tmp";
}
}  // namespace

// argv needs at least the program name, which execvp looks up in PATH when it has no slash. A
// child that cannot exec leaves through _exit with 127, without running the exit handlers copied
// from the parent.
int run_program(const std::vector<std::string>& argv, bool quiet) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (quiet) {
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
        }
        std::vector<char*> args;
        // The pointers refer to strings in argv, which stay alive in the child until exec replaces
        // it. execvp finds the end by the null pointer.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    // A program killed by a signal has no exit status and gives -1, which callers testing for 0
    // take as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string postgres_bin_dir() {
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception, so the
    // result is "".
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "pg_ctl")) found.push_back(e.path() / "bin");
    if (found.empty()) return "";
    // Paths sort as text, so of 15 and 16 the last one, 16, is taken.
    std::sort(found.begin(), found.end());
    return found.back().string();
}

Cluster start_cluster(const std::string& dir_text) {
    Cluster c;
    std::string bin = postgres_bin_dir();
    if (bin.empty()) {
        c.error = "no está instalado PostgreSQL (/usr/lib/postgresql/*/bin)";
        return c;
    }
    fs::path dir = fs::absolute(dir_text);
    fs::path data = dir / "data";
    std::error_code ec;
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    // This comes before initdb, which as root runs as postgres and must be able to create data
    // inside this 0700 folder.
    if (as_root() && run_program({"chown", "postgres:postgres", dir.string()}, true) != 0) {
        c.error = "no se pudo dar la carpeta al usuario postgres";
        return c;
    }
    // initdb writes PG_VERSION, so its presence means the cluster was made earlier, and both
    // initdb and the settings below are skipped.
    if (!fs::exists(data / "PG_VERSION")) {
        if (run_program(as_cluster_user({bin + "/initdb", "-D", data.string(), "-U", "virla", "-A", "trust",
                                         "-E", "UTF8", "--no-instructions"}),
                        true) != 0) {
            c.error = "initdb falló en " + data.string();
            return c;
        }
        std::ofstream conf(data / "postgresql.conf", std::ios::app);
        // The empty listen_addresses turns TCP off. The socket folder must match the host in
        // conninfo below.
        conf << "\nlisten_addresses = ''\nunix_socket_directories = " << conf_quote(dir.string()) << "\n";
        if (!conf) {
            c.error = "no se pudo escribir postgresql.conf";
            return c;
        }
    }
    // libpq takes a host that starts with a slash as a socket folder, which is why dir was made
    // absolute.
    c.conninfo = "host=" + dir.string() + " user=virla dbname=postgres";
    // Status 0 means a server already runs on this data; started stays false, so the caller can
    // tell it was not this call.
    if (run_program(as_cluster_user({bin + "/pg_ctl", "status", "-D", data.string()}), true) == 0) return c;
    // -w waits until the server accepts connections, for at most the 20 seconds of -t.
    if (run_program(as_cluster_user({bin + "/pg_ctl", "start", "-w", "-t", "20", "-D", data.string(), "-l",
                                     (dir / "postgres.log").string()}),
                    true) != 0) {
        c.error = "pg_ctl start falló (ver " + (dir / "postgres.log").string() + ")";
        return c;
    }
    c.started = true;
    return c;
}

std::string stop_cluster(const std::string& dir) {
    std::string bin = postgres_bin_dir();
    if (bin.empty()) return "no está instalado PostgreSQL";
    fs::path data = fs::absolute(dir) / "data";
    // Fast mode rolls back open transactions and disconnects clients instead of waiting for them
    // to leave.
    if (run_program(as_cluster_user({bin + "/pg_ctl", "stop", "-w", "-m", "fast", "-D", data.string()}), true) != 0)
        return "pg_ctl stop falló";
    return "";
}

std::string user_data_dir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/virla";
    return home_dir() + "/.local/share/virla";
}

std::string user_config_dir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/virla-server";
    return home_dir() + "/.config/virla-server";
}

}  // namespace virla::server

#include "server/crypto.h"

namespace virla::server {

// An existing key wins whatever its length; `bytes` matters only for a new one, where 32 bytes
// give 64 hex digits.
std::string load_or_create_key(const std::string& path, size_t bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    ::chmod(fs::path(path).parent_path().c_str(), 0700);
    {
        std::ifstream in(path);
        std::string key;
        if (in && std::getline(in, key) && !key.empty()) return key;
    }
    std::string key = random_hex(bytes);
    if (key.empty()) {
        error = "sin fuente de azar";
        return "";
    }
    // The mode given to open applies only to a file it creates; fchmod covers one that was already
    // there, such as an empty file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        error = "no se pudo crear " + path;
        return "";
    }
    ::fchmod(fd, 0600);
    std::string line = key + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // close stands first so that the descriptor is released even after a failed or short write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "no se pudo escribir " + path;
        return "";
    }
    return key;
}

}  // namespace virla::server
