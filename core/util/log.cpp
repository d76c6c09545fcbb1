#include "core/util/log.h"

#include <cstdio>

namespace virla::log {

namespace {
Sink& sink() {
    static Sink s;
    return s;
}

void emit(Level level, const std::string& line) {
    if (sink()) {
        sink()(level, line);
        return;
    }
    if (level == Level::Info) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
}  // namespace

void info(const std::string& line) { emit(Level::Info, line); }
void warning(const std::string& line) { emit(Level::Warning, line); }
void error(const std::string& line) { emit(Level::Error, line); }
void set_sink(Sink s) { sink() = std::move(s); }

}  // namespace virla::log
