#pragma once
// Tagged log lines: "[data] ..." as info, warning or error.
#include <functional>
#include <string>

namespace virla::log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, const std::string&)>;

void info(const std::string& line);
void warning(const std::string& line);
void error(const std::string& line);

// While alive, lines that begin with `from` are written with `to` in its place (another
// player's repairs carry that player's tag instead of the local one). One at a time.
class Relabel {
public:
    Relabel(std::string from, std::string to);
    ~Relabel();
    Relabel(const Relabel&) = delete;
    Relabel& operator=(const Relabel&) = delete;
};

// While alive, no line is written (a check that reads back what it just wrote).
class Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

// Replaces where lines go (tests capture them); an empty sink restores the console.
void set_sink(Sink sink);

}  // namespace virla::log
