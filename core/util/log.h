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

// Replaces where lines go (tests capture them); an empty sink restores the console.
void set_sink(Sink sink);

}  // namespace virla::log
