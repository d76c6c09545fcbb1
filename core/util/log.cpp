/*
 * Sends each line through one path that drops it, relabels it or writes it, to the sink if one is
 * set and otherwise to the console. The Quiet and Relabel guards steer it through state shared by
 * the whole process.
 */
#include "core/util/log.h"

#include <cstdio>

namespace virla::log {

namespace {
Sink& sink() {
    // Built on first use, so logging works even during static initialization.
    static Sink s;
    return s;
}

struct Rewrite {
    std::string from, to;
    bool on = false;
};
Rewrite& rewrite() {
    static Rewrite r;
    return r;
}
int quiet_depth = 0;

void emit(Level level, const std::string& raw) {
    // A counter rather than a flag, so Quiet guards can nest. It silences the sink too.
    if (quiet_depth > 0) return;
    const Rewrite& rw = rewrite();
    const std::string line = rw.on && raw.rfind(rw.from, 0) == 0 ? rw.to + raw.substr(rw.from.size()) : raw;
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
Relabel::Relabel(std::string from, std::string to) { rewrite() = {std::move(from), std::move(to), true}; }
// Switches relabelling off altogether; an earlier label is not restored.
Relabel::~Relabel() { rewrite() = {}; }

Quiet::Quiet() { ++quiet_depth; }
Quiet::~Quiet() { --quiet_depth; }

void set_sink(Sink s) { sink() = std::move(s); }

}  // namespace virla::log
