#pragma once
// Crash-safe file writes: the text goes to "<path>.tmp", which is flushed to disk
// and then renamed over the target. Every step is checked; on any failure the
// old file stays as it was and the temporary file is removed.
#include <functional>
#include <string>

namespace virla {

// The steps of an atomic write, in order.
enum class AtomicWriteStep { OPEN, WRITE, FSYNC, CLOSE, RENAME };

// The temporary file an atomic write of `path` goes through.
std::string atomic_temp_path(const std::string& path);

// What went wrong in a failed atomic write.
struct AtomicWriteFailure {
    AtomicWriteStep step = AtomicWriteStep::OPEN;
    std::string reason;  // the system's description
};

// Writes `data` to `path` atomically. "" on success, else the error text
// (the failed step and the system's description); `failure` receives both apart.
std::string write_file_atomic(const std::string& path, const std::string& data,
                              AtomicWriteFailure* failure = nullptr);

// Test hook: called before each step; a non-zero errno value makes that step
// fail as if the system had refused it. An empty function removes the hook.
using AtomicWriteFault = std::function<int(AtomicWriteStep)>;
void set_atomic_write_fault(AtomicWriteFault fault);

}  // namespace virla
