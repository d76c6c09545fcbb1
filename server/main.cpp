// virla_server: the local backend of online play. The usage text below says what it takes.
#include <termios.h>
#include <unistd.h>

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "core/util/log.h"
#include "server/cluster.h"
#include "server/crypto.h"
#include "server/server.h"
#include "server/store.h"

using namespace virla;
using namespace virla::server;

namespace {
constexpr uint16_t DEFAULT_PORT = 8700;

const char* USAGE =
    "uso:\n"
    "  virla_server [--db=CONEXIÓN] [--port=N] [--config-dir=CARPETA] [interruptores de prueba]\n"
    "      sirve en 127.0.0.1 (puerto 8700); sin --db usa su propio PostgreSQL\n"
    "  virla_server add-account CORREO [--admin] [--name=NOMBRE] [--db=CONEXIÓN] < contraseña\n"
    "      crea una cuenta; la contraseña se lee de la entrada estándar\n"
    "  virla_server --help\n"
    "      muestra este texto\n"
    "interruptores de prueba (apagados si no se dan):\n"
    "  --test-refuse-joins=N   rechaza las primeras N entradas de cada canal con \"MissingPartition\"\n"
    "  --test-token-ttl=SEG    vida de los tokens de acceso\n"
    "  --test-drop-after=N     corta un socket sin cierre después de N mensajes\n";

// The options each command takes.
const std::set<std::string> SERVE_OPTIONS = {"db", "port", "config-dir", "test-refuse-joins", "test-token-ttl",
                                             "test-drop-after"};
const std::set<std::string> ACCOUNT_OPTIONS = {"db", "admin", "name"};

struct Args {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;  // "--key=value" and bare "--flag"
    bool ok = true;
};

// Anything starting with "--" becomes an option, the rest are words in their order. "--port=9000"
// is cut at the '=' into "port" and "9000", and a bare "--admin" gets an empty value. When an
// option is repeated the last one wins.
Args parse_args(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0) {
            auto eq = s.find('=');
            a.options[s.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)] =
                eq == std::string::npos ? "" : s.substr(eq + 1);
        } else {
            a.words.push_back(s);
        }
    }
    return a;
}

// An absent option is no error: `out` keeps what the caller put in it, so it must hold the default
// beforehand.
bool int_option(const Args& a, const std::string& key, long long& out) {
    auto it = a.options.find(key);
    if (it == a.options.end()) return true;
    char* end = nullptr;
    out = std::strtoll(it->second.c_str(), &end, 10);
    // strtoll alone would read "80x" as 80 and empty text as 0; the tests on *end and on the empty
    // value refuse both, and negative numbers are refused as well.
    if (it->second.empty() || *end || out < 0) {
        log::error("[servidor] valor inválido para --" + key);
        return false;
    }
    return true;
}

// Starting and stopping the cluster both ask for this path, so it has to give the same answer
// throughout a run.
std::string cluster_dir() {
    // PostgreSQL runs as "postgres" under root, which cannot reach root's home: root's
    // cluster lives under /var/lib unless XDG_DATA_HOME names the data folder.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An XDG_DATA_HOME that is set but empty counts as not set.
    if (::geteuid() == 0 && !(xdg && *xdg)) return "/var/lib/virla-server/postgres";
    return user_data_dir() + "/postgres";
}

// The database to use: --db, or the embedded cluster (started when needed). Right after a
// crash the old cluster may still look alive or not take connections yet: starting and
// connecting are retried with a growing pause, about half a minute in all. Later losses of
// the connection start the embedded cluster again when it is down.
bool open_db(const Args& a, Db& db, bool& started_cluster) {
    started_cluster = false;
    bool embedded = !a.options.count("db");
    std::string err;
    auto pause = std::chrono::milliseconds(250);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        std::string conninfo;
        if (embedded) {
            Cluster c = start_cluster(cluster_dir());
            // Once true it stays true. One attempt may start the cluster and then fail to connect;
            // the next may find it already running and report started as false, yet the caller
            // still has to stop it at the end.
            started_cluster = started_cluster || c.started;
            if (c.started) log::info("[servidor] PostgreSQL iniciado en " + cluster_dir());
            err = c.error;
            conninfo = c.conninfo;
        } else {
            conninfo = a.options.at("db");
        }
        if (err.empty()) err = db.connect(conninfo);
        if (err.empty()) break;
        // Gives up early when the next pause would pass the deadline. If the attempts took no
        // time, the pauses would be 250, 500, 1000, 2000 and then 4000 ms each; after 27.75 s
        // another 4 s would reach 31.75 s, so the loop ends there.
        if (std::chrono::steady_clock::now() + pause > give_up) {
            log::error("[servidor] no se pudo conectar a la base: " + err);
            return false;
        }
        log::warning("[servidor] la base no responde todavía (" + err + "): se reintenta");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(4000));
    }
    if (embedded)
        db.on_reconnect([] {
            Cluster c = start_cluster(cluster_dir());
            if (c.started) log::info("[servidor] PostgreSQL iniciado de nuevo en " + cluster_dir());
            else if (!c.error.empty()) log::warning("[servidor] " + c.error);
        });
    Store store(db);
    err = store.init_schema();
    if (!err.empty()) {
        log::error("[servidor] no se pudieron crear las tablas: " + err);
        return false;
    }
    return true;
}

// Reads one line from standard input. On a terminal it prompts and turns the echo off; piped input
// is read without either. The prompt goes to stderr, which keeps stdout free.
std::string read_password() {
    termios old{};
    bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        std::fprintf(stderr, "Contraseña: ");
        // Only a copy is changed, so that `old` can put the terminal back as it was.
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

int add_account(const Args& a) {
    // words[0] is the command itself and words[1] the address. Exit status 2 stands for wrong
    // usage, 1 for a failure while doing the work.
    if (a.words.size() != 2) {
        log::error("[servidor] uso: virla_server add-account CORREO [--admin] [--name=NOMBRE] < contraseña");
        return 2;
    }
    // Read and checked before open_db, so that a password that is too short never starts a
    // cluster.
    std::string password = read_password();
    if (password.size() < 8) {
        log::error("[servidor] la contraseña necesita al menos 8 caracteres");
        return 2;
    }
    Db db;
    bool started = false;
    if (!open_db(a, db, started)) return 1;
    Store store(db);
    auto name = a.options.count("name") ? a.options.at("name") : std::string();
    std::string err = store.create_account(a.words[1], hash_password(password), a.options.count("admin") > 0, name);
    // Stops the cluster only if this run started it, because one that was already up may be in use
    // by a running server. It comes before the error check, so a failed creation stops it too.
    if (started) stop_cluster(cluster_dir());
    if (!err.empty()) {
        log::error("[servidor] no se pudo crear la cuenta: " + err);
        return 1;
    }
    log::info("[servidor] cuenta creada: " + a.words[1] + (a.options.count("admin") ? " (admin)" : ""));
    return 0;
}

int serve(const Args& a) {
    long long port = DEFAULT_PORT, refuse = 0, ttl = 3600, drop = 0;
    if (!int_option(a, "port", port) || !int_option(a, "test-refuse-joins", refuse) ||
        !int_option(a, "test-token-ttl", ttl) || !int_option(a, "test-drop-after", drop) || port > 65535 || ttl < 1)
        return 2;
    std::string config = a.options.count("config-dir") ? a.options.at("config-dir") : user_config_dir();
    std::string err;
    ServerOptions opts;
    opts.api.jwt_secret = load_or_create_key(config + "/jwt_secret", 32, err);
    // The second key is tried only when the first succeeded, so `err` keeps the first failure.
    if (err.empty()) opts.api.publishable_key = "virla_pk_" + load_or_create_key(config + "/publishable_key", 16, err);
    if (!err.empty()) {
        log::error("[servidor] " + err);
        return 1;
    }
    opts.api.access_ttl = ttl;
    // The hub verifies join tokens with this secret, so it must be the same one the API is given.
    opts.hub.jwt_secret = opts.api.jwt_secret;
    opts.hub.refuse_joins = int(refuse);
    opts.hub.drop_after = int(drop);
    // The token lifetime has a nonzero default, so its switch is recognised by being present and
    // not by its value.
    if (refuse || drop || a.options.count("test-token-ttl"))
        log::warning("[servidor] interruptores de prueba activos");

    // The order of these declarations matters: locals are destroyed in reverse, so the server goes
    // before the io_context, the store and the database it was built on.
    Db db;
    bool started = false;
    if (!open_db(a, db, started)) return 1;
    Store store(db);
    boost::asio::io_context io;
    Server server(io, store, opts);
    err = server.listen("127.0.0.1", uint16_t(port));
    if (!err.empty()) {
        log::error("[servidor] no se pudo escuchar en 127.0.0.1:" + std::to_string(port) + ": " + err);
        if (started) stop_cluster(cluster_dir());
        return 1;
    }
    Json online = {{"supabase_url", "http://127.0.0.1:" + std::to_string(server.port())},
                   {"publishable_key", opts.api.publishable_key},
                   {"send_hz", 10}};
    log::info("[servidor] escuchando en 127.0.0.1:" + std::to_string(server.port()) +
              "; online.json para el juego:");
    std::printf("%s\n", online.dump(1, '\t').c_str());
    // stdout is fully buffered when it is a pipe, and io.run below blocks: without the flush a
    // reading process could wait for this JSON until shutdown.
    std::fflush(stdout);
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler runs inside io.run on this thread, while the locals it refers to are still
    // alive. io.stop makes run return, and the cleanup after it follows.
    signals.async_wait([&](const boost::system::error_code&, int) {
        server.stop();
        io.stop();
    });
    io.run();
    log::info("[servidor] detenido");
    if (started) stop_cluster(cluster_dir());
    return 0;
}
}  // namespace

// An unknown command or option: the reason and the usage on stderr, exit status 2.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "virla_server: %s\n%s", why.c_str(), USAGE);
    return 2;
}

int main(int argc, char** argv) {
    // Writing to a connection the other end has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    Args a = parse_args(argc, argv);
    // Asking for help starts nothing: no cluster, no secrets.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
    bool account = !a.words.empty() && a.words[0] == "add-account";
    // With no word at all the program serves, the same as with the word "serve".
    if (!a.words.empty() && !account && a.words[0] != "serve") return usage_error("orden desconocida: " + a.words[0]);
    if (!account && a.words.size() > 1) return usage_error("argumento de más: " + a.words[1]);
    // Each command has its own list, so add-account with --port is refused rather than ignored.
    const auto& known = account ? ACCOUNT_OPTIONS : SERVE_OPTIONS;
    for (const auto& [key, value] : a.options)
        if (!known.count(key)) return usage_error("opción desconocida: --" + key);
    if (account) return add_account(a);
    return serve(a);
}
