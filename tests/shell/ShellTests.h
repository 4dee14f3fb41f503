#pragma once
// What the shell's tests share: their files' content and state, a child's
// run and whether strace can inject faults into it.
#include <QString>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// Bytes that differ from one seed to another and from one offset to the next.
inline std::string Content(size_t size, unsigned seed = 0) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return content;
}

// A regular file's content, mode and modification time; a missing file, or
// what is not a regular file, has none.
struct FileState {
    bool Exists = false;
    std::string Content;
    mode_t Mode = 0;
    struct timespec ModificationTime = {};
    bool operator==(const FileState &other) const {
        return Exists == other.Exists && Content == other.Content && Mode == other.Mode &&
               ModificationTime.tv_sec == other.ModificationTime.tv_sec &&
               ModificationTime.tv_nsec == other.ModificationTime.tv_nsec;
    }
};

// The regular file under that name, not followed through a link.
inline FileState StateOf(const std::string &name) {
    FileState state;
    struct stat status;
    if (lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return state;
    std::ostringstream content;
    content << std::ifstream(name, std::ios::binary).rdbuf();
    return {true, content.str(), status.st_mode & 07777, status.st_mtim};
}

inline std::optional<std::string> Read(const std::string &name) {
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline void Write(const std::string &name, const std::string &content) {
    std::ofstream(name, std::ios::binary) << content;
}

// Runs a program to its end; its wait status. What it prints to its standard
// output goes to output, or is thrown away; its errors are thrown away.
inline int Spawn(const std::vector<std::string> &arguments, std::string *output = nullptr) {
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int ends[2] = {-1, -1};
    if (output && pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int status = -1;
    const bool started =
        posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        close(ends[1]);
        char buffer[4096];
        for (ssize_t n; started && (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            output->append(buffer, size_t(n));
        close(ends[0]);
    }
    if (started)
        waitpid(child, &status, 0);
    return status;
}

inline bool Exited(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Whether strace is there and may trace a child (ptrace may be refused).
inline bool StraceCanInject(QString &reason) {
    const int status = Spawn(
        {"strace", "-qq", "-o", "/dev/null", "-e", "inject=getppid:error=EPERM:when=1", "true"});
    if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
        reason = "strace is not installed";
        return false;
    }
    if (!Exited(status, 0)) {
        reason = "strace cannot trace here (ptrace refused?)";
        return false;
    }
    return true;
}
