/*
 * Replaces a file by writing a temporary file beside it, syncing and closing that, and renaming it
 * over the target, which is not touched before the rename. Each step first asks the fault hook for
 * an errno value, so a forced failure takes the same cleanup and error path as a real one. The
 * hook is a single function shared by the whole process.
 */
#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace virla {

namespace {

AtomicWriteFault& fault_hook() {
    static AtomicWriteFault hook;
    return hook;
}

// The injected errno for a step, or 0.
int injected(AtomicWriteStep step) {
    const auto& hook = fault_hook();
    return hook ? hook(step) : 0;
}

// Makes the rename durable: syncs the folder that holds the file (best effort).
void sync_parent(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // A bare file name such as "a.cfg" has no parent part, and its folder is the current one.
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened by now, so a failure here is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void set_atomic_write_fault(AtomicWriteFault fault) { fault_hook() = std::move(fault); }

std::string atomic_temp_path(const std::string& path) { return path + ".tmp"; }

std::string write_file_atomic(const std::string& path, const std::string& data, AtomicWriteFailure* failure) {
    const std::string tmp = atomic_temp_path(path);
    auto step_error = [failure](AtomicWriteStep step, const char* what, const std::string& where, int e) {
        if (failure) *failure = {step, std::strerror(e)};
        return std::string(what) + " " + where + ": " + std::strerror(e);
    };

    int err = injected(AtomicWriteStep::OPEN);
    int fd = -1;
    if (err == 0) {
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) err = errno;
    }
    // No temporary file was opened, so this returns without the cleanup in fail.
    if (err != 0) return step_error(AtomicWriteStep::OPEN, "cannot create", tmp, err);

    // The errno value comes in as an argument because close and unlink may overwrite errno before
    // the message is built.
    auto fail = [&](AtomicWriteStep step, const char* what, int e) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return step_error(step, what, tmp, e);
    };

    if ((err = injected(AtomicWriteStep::WRITE)) != 0) return fail(AtomicWriteStep::WRITE, "cannot write", err);
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked: if 4096 of 10000 are taken, the next round starts
        // at offset 4096.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(AtomicWriteStep::WRITE, "cannot write", errno);
        }
        done += static_cast<std::size_t>(n);
    }

    if ((err = injected(AtomicWriteStep::FSYNC)) != 0) return fail(AtomicWriteStep::FSYNC, "cannot flush", err);
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (::fsync(fd) != 0) return fail(AtomicWriteStep::FSYNC, "cannot flush", errno);

    err = injected(AtomicWriteStep::CLOSE);
    // Closes even when a fault is injected, so the descriptor does not leak; setting fd to -1 then
    // stops fail from closing it twice.
    int closed = ::close(fd);
    fd = -1;
    if (err == 0 && closed != 0) err = errno;
    if (err != 0) return fail(AtomicWriteStep::CLOSE, "cannot close", err);

    if ((err = injected(AtomicWriteStep::RENAME)) == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return step_error(AtomicWriteStep::RENAME, "cannot rename", tmp + " to " + path, err);
    }
    sync_parent(path);
    return "";
}

}  // namespace virla
