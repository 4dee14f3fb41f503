/*
 * Gives a test a temporary disk of a chosen file system, mounted through FUSE, and takes it away
 * again. The constructor makes a folder, starts a guardian shell and only then mounts, so that
 * whatever gets mounted already has someone to clean it up, even if the test dies. The destructor
 * merely closes the guardian's pipe and waits for it. A step that fails leaves its reason in
 * FUnavailable, and the mount point ends up empty. The outside tools go through RunTool, which
 * needs the folder for its logs.
 */
#include "tests/common/MountedDisk.h"

#include <QDir>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The tool's full path, looked for in PATH and in the folders root's tools live in.
std::string FindTool(const std::string &tool) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(std::string(path ? path : "") +
                               ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin");
    // The first match wins, so PATH goes before the fixed folders. Empty entries are skipped, both
    // those in PATH itself and the one that arises when PATH is not set.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0)
            return folder + "/" + tool;
    return {};
}

// Gives 0 when the path cannot be examined.
dev_t DeviceOf(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}
} // namespace

// Waits for the end of its standard input, which comes when the test closes
// it or dies, then unmounts (the share's memory disk after the share),
// detaches the loop device and removes the folder. A FUSE daemon may hold the
// mount a moment after the last file closed.
constexpr const char *GuardianScript = R"(trap '' INT TERM HUP
PATH=$PATH:/usr/sbin:/sbin
read -r _
for point in "$1" "$3/share"; do
    for attempt in $(seq 40); do
        mountpoint -q "$point" 2>/dev/null || break
        umount "$point" 2>/dev/null || sleep 0.05
    done
    mountpoint -q "$point" 2>/dev/null && umount -l "$point"
done
for device in $(losetup -n -O NAME -j "$2"); do losetup -d "$device"; done
mountpoint -q "$1" || mountpoint -q "$3/share" 2>/dev/null || rm -rf "$3")";

TMountedDisk::TMountedDisk(TDiskKind kind, int megabytes, std::vector<std::string> serverOptions,
                           std::vector<std::string> clientOptions)
    : FKind(kind), FServerOptions(std::move(serverOptions)),
      FClientOptions(std::move(clientOptions)) {
    if (geteuid() != 0) {
        FUnavailable = std::string("mounting ") + Name() + " needs root";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        FUnavailable = "FUSE is missing (/dev/fuse)";
        return;
    }
    // mkdtemp writes the final name over the X's, so the string must be modifiable. FFolder takes
    // it only once the folder exists.
    std::string folder = QDir::tempPath().toStdString() + "/disk-XXXXXX";
    if (!mkdtemp(folder.data())) {
        FUnavailable = "cannot make a temporary folder";
        return;
    }
    FFolder = folder;
    // The order matters: nothing may be mounted before the guardian runs. Mount sets the mount
    // point early for its own use, so a failure has to clear it again. The guardian then still
    // runs and tidies up in the destructor.
    if (!StartGuardian() || !Mount(megabytes))
        FMountPoint.clear();
}

TMountedDisk::~TMountedDisk() {
    if (FGuardian < 0)
        return;
    // The guardian's read ends when the last writing end of the pipe is closed, and this is that
    // end. The wait afterwards keeps the test from going on while the disk is still being
    // unmounted.
    close(FGuardianPipe);
    waitpid(FGuardian, nullptr, 0);
}

bool TMountedDisk::StartGuardian() {
    int ends[2];
    // Close-on-exec keeps the writing end out of the guardian and of every tool started later. A
    // FUSE daemon that inherited it would keep the pipe open, and the guardian would never see its
    // end.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        FUnavailable = "cannot make the guardian's pipe";
        return false;
    }
    const std::string mountPoint = FFolder + "/mnt", image = FFolder + "/image";
    // After the script come its parameters: "guardian" is $0, the mount point $1, the image $2 and
    // the folder $3.
    const char *const argv[] = {"/bin/sh",          "-c",          GuardianScript,  "guardian",
                                mountPoint.c_str(), image.c_str(), FFolder.c_str(), nullptr};
    FGuardian = fork();
    if (FGuardian == 0) {
        // Its own session: a Ctrl-C on the test does not reach it.
        if (setsid() < 0 || dup2(ends[0], 0) < 0)
            _exit(127);
        // execv returns only on failure. _exit then ends the child without running the exit
        // handlers or flushing the buffers it copied from the test.
        execv(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    close(ends[0]);
    FGuardianPipe = ends[1];
    // With no child the negative id stays in FGuardian, which tells the destructor that there is
    // nothing to close or wait for.
    if (FGuardian < 0) {
        close(FGuardianPipe);
        FUnavailable = "cannot start the guardian";
        return false;
    }
    return true;
}

const char *TMountedDisk::Name() const {
    switch (FKind) {
    case TDiskKind::Ntfs: return "NTFS";
    case TDiskKind::Exfat: return "exFAT";
    case TDiskKind::Fat: return "FAT";
    case TDiskKind::Bindfs: return "bindfs";
    case TDiskKind::Sshfs: return "sshfs";
    }
    return "";
}

// The folder behind the mount, where a test sees the same files without going through it. It
// exists only for sshfs and bindfs; the other kinds live in an image file.
std::string TMountedDisk::Shown() const {
    return FFolder + (FKind == TDiskKind::Sshfs ? "/share" : "/backing");
}

bool TMountedDisk::Mount(int megabytes) {
    // Set before anything is mounted, because the tools' arguments and IsMounted use it.
    FMountPoint = FFolder + "/mnt";
    const std::string image = FFolder + "/image";
    if (mkdir(FMountPoint.c_str(), 0755) != 0) {
        FUnavailable = "cannot make the mount point";
        return false;
    }
    if (FKind == TDiskKind::Bindfs) {
        const std::string backing = FFolder + "/backing";
        if (mkdir(backing.c_str(), 0755) != 0) {
            FUnavailable = "cannot make bindfs' folder";
            return false;
        }
        if (!RunTool("bindfs", {backing, FMountPoint}))
            return false;
    } else if (FKind == TDiskKind::Sshfs) {
        if (!MountShare(megabytes))
            return false;
    } else {
        const int handle = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The size is in units of 2^20 bytes: 64 gives 67108864. The cast comes before the shift,
        // as 4096 megabytes would no longer fit an int. ftruncate sets the length without writing
        // the content.
        if (handle < 0 || ftruncate(handle, off_t(megabytes) << 20) != 0 || close(handle) != 0) {
            FUnavailable = "cannot make the image file";
            return false;
        }
        switch (FKind) {
        case TDiskKind::Ntfs:
            // The image is a plain file and not a block device, so -F has to force the formatting;
            // -Q makes it quick.
            if (!RunTool("mkfs.ntfs", {"-F", "-Q", "-q", image}) ||
                !RunTool("ntfs-3g", {image, FMountPoint}))
                return false;
            break;
        case TDiskKind::Exfat: {
            // exfat-fuse wants a block device.
            std::string device;
            if (!RunTool("mkfs.exfat", {image}) ||
                !RunTool("losetup", {"-f", "--show", image}, &device))
                return false;
            // losetup prints the device's name with a line end, which would otherwise become part
            // of the argument for the mount.
            while (!device.empty() && device.back() == '\n')
                device.pop_back();
            if (!RunTool("mount.exfat-fuse", {device, FMountPoint}))
                return false;
            break;
        }
        case TDiskKind::Fat:
            if (!RunTool("mkfs.fat", {image}) ||
                !RunTool("fusefat", {"-o", "rw+", image, FMountPoint}))
                return false;
            break;
        case TDiskKind::Bindfs:
        case TDiskKind::Sshfs: break;
        }
    }
    // A mount may appear a little after its tool has returned. 40 rounds of 50 ms allow it about
    // two seconds.
    for (int attempt = 0; attempt < 40 && !IsMounted(); ++attempt)
        usleep(50000);
    if (!IsMounted()) {
        FUnavailable = std::string(Name()) + " did not appear at its mount point";
        return false;
    }
    return true;
}

// sshfs runs its ssh_command to reach the server; this one ignores the host
// and the ssh options it is given and runs the server itself, over the pipe.
bool TMountedDisk::MountShare(int megabytes) {
    const std::string share = FFolder + "/share", command = FFolder + "/fake-ssh";
    const char *const server = "/usr/lib/openssh/sftp-server";
    if (access(server, X_OK) != 0) {
        FUnavailable = std::string(server) + " is not installed (openssh-sftp-server)";
        return false;
    }
    // exec puts the server in the shell's place, directly on the pipe to sshfs. Each option is
    // wrapped in single quotes, so it must not contain one itself; -R, for example, is appended as
    // '-R'.
    std::string script = std::string("#!/bin/sh\nexec ") + server;
    for (const std::string &option : FServerOptions)
        script += " '" + option + "'";
    // The unnamed stream is closed when the condition ends, so the script is complete and no
    // longer open for writing when sshfs runs it.
    if (mkdir(share.c_str(), 0755) != 0 || !(std::ofstream(command) << script << '\n') ||
        chmod(command.c_str(), 0755) != 0) {
        FUnavailable = "cannot make the share or its ssh command";
        return false;
    }
    // The share fills up as a disk of that size does.
    if (!RunTool("mount",
                 {"-t", "tmpfs", "-o", "size=" + std::to_string(megabytes) + "m", "tmpfs", share}))
        return false;
    // No cache of its own: a change to the share is seen at once, as the kernel sees it.
    std::vector<std::string> arguments = {"-o", "ssh_command=" + command, "-o", "cache=no"};
    arguments.insert(arguments.end(), FClientOptions.begin(), FClientOptions.end());
    // sshfs expects host:path. The host is only a form to fill, since the command above ignores
    // it; the path is the share on this machine.
    arguments.insert(arguments.end(), {"localhost:" + share, FMountPoint});
    return RunTool("sshfs", arguments);
}

// The mount point is made inside FFolder and so shares its device number until another file system
// is mounted over it.
bool TMountedDisk::IsMounted() const { return DeviceOf(FMountPoint) != DeviceOf(FFolder); }

bool TMountedDisk::RunTool(const std::string &tool, const std::vector<std::string> &arguments,
                           std::string *printed) {
    const std::string program = FindTool(tool);
    if (program.empty()) {
        FUnavailable = tool + " is not installed";
        return false;
    }
    // The pointers borrow from program and arguments, which both outlive the fork. The casts only
    // satisfy execv's signature; the strings are not changed.
    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // The output goes to a file: a FUSE daemon keeps the descriptors it was given.
    const std::string log = FFolder + "/" + tool + ".log";
    const pid_t child = fork();
    if (child == 0) {
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int input = open("/dev/null", O_RDONLY);
        if (output < 0 || input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
            dup2(output, 2) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        FUnavailable = "cannot run " + tool;
        return false;
    }
    std::ostringstream output;
    output << std::ifstream(log).rdbuf();
    // A tool killed by a signal counts as failed too, as does the 127 of a child that could not
    // start it. What the tool printed becomes part of the reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        FUnavailable = tool + " failed: " + output.str();
        return false;
    }
    // Holds standard output and error together, as both went into the log, and is filled only on
    // success.
    if (printed)
        *printed = output.str();
    return true;
}
