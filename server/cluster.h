#pragma once
// A PostgreSQL cluster of the server's own in a folder: created on first use, listening only
// on a Unix socket inside that folder. PostgreSQL refuses to run as root; as root its
// programs run as the "postgres" user.
#include <string>
#include <vector>

namespace virla::server {

struct Cluster {
    std::string error;     // "" on success
    std::string conninfo;  // how to reach it
    bool started = false;  // this call started it (it was not running)
};

// The folder holding initdb, pg_ctl... "" when PostgreSQL is not installed.
std::string postgres_bin_dir();
Cluster start_cluster(const std::string& dir);
std::string stop_cluster(const std::string& dir);

// Runs a program with its arguments (no shell); its exit status, -1 when it could not run.
int run_program(const std::vector<std::string>& argv, bool quiet);

// Per-user folders: $XDG_DATA_HOME/virla and $XDG_CONFIG_HOME/virla-server (or under ~).
std::string user_data_dir();
std::string user_config_dir();

}  // namespace virla::server

namespace virla::server {
// The contents of a key file, made with `bytes` random bytes (as hex, mode 0600) when missing.
// "" and `error` set on failure.
std::string load_or_create_key(const std::string& path, size_t bytes, std::string& error);
}  // namespace virla::server
