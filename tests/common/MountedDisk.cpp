#include "MountedDisk.h"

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
    std::istringstream folders(std::string(path ? path : "") + ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0)
            return folder + "/" + tool;
    return {};
}

dev_t DeviceOf(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}
} // namespace

TMountedDisk::TMountedDisk(TDiskKind kind, int megabytes) : FKind(kind) {
    if (geteuid() != 0) {
        FUnavailable = std::string("mounting ") + Name() + " needs root";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        FUnavailable = "FUSE is missing (/dev/fuse)";
        return;
    }
    std::string folder = QDir::tempPath().toStdString() + "/disk-XXXXXX";
    if (!mkdtemp(folder.data())) {
        FUnavailable = "cannot make a temporary folder";
        return;
    }
    FFolder = folder;
    if (!Mount(megabytes))
        FMountPoint.clear();
}

TMountedDisk::~TMountedDisk() {
    if (!FMountPoint.empty()) {
        // A FUSE daemon may still hold the mount for a moment after its last file closed.
        for (int attempt = 0; attempt < 20 && IsMounted(); ++attempt) {
            RunTool("umount", {FMountPoint});
            if (IsMounted())
                usleep(50000);
        }
        if (IsMounted())
            RunTool("umount", {"-l", FMountPoint});
    }
    if (!FLoopDevice.empty())
        RunTool("losetup", {"-d", FLoopDevice});
    // Never remove through a mount that is still there.
    if (!FFolder.empty() && (FMountPoint.empty() || !IsMounted()))
        QDir(QString::fromStdString(FFolder)).removeRecursively();
}

const char *TMountedDisk::Name() const {
    switch (FKind) {
    case TDiskKind::Ntfs: return "NTFS";
    case TDiskKind::Exfat: return "exFAT";
    case TDiskKind::Fat: return "FAT";
    case TDiskKind::Bindfs: return "bindfs";
    }
    return "";
}

bool TMountedDisk::Mount(int megabytes) {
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
    } else {
        const int handle = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle < 0 || ftruncate(handle, off_t(megabytes) << 20) != 0 || close(handle) != 0) {
            FUnavailable = "cannot make the image file";
            return false;
        }
        switch (FKind) {
        case TDiskKind::Ntfs:
            if (!RunTool("mkfs.ntfs", {"-F", "-Q", "-q", image}) || !RunTool("ntfs-3g", {image, FMountPoint}))
                return false;
            break;
        case TDiskKind::Exfat:
            if (!RunTool("mkfs.exfat", {image}) || !RunTool("losetup", {"-f", "--show", image}, &FLoopDevice))
                return false;
            while (!FLoopDevice.empty() && FLoopDevice.back() == '\n')
                FLoopDevice.pop_back();
            if (!RunTool("mount.exfat-fuse", {FLoopDevice, FMountPoint}))
                return false;
            break;
        case TDiskKind::Fat:
            if (!RunTool("mkfs.fat", {image}) || !RunTool("fusefat", {"-o", "rw+", image, FMountPoint}))
                return false;
            break;
        case TDiskKind::Bindfs:
            break;
        }
    }
    for (int attempt = 0; attempt < 40 && !IsMounted(); ++attempt)
        usleep(50000);
    if (!IsMounted()) {
        FUnavailable = std::string(Name()) + " did not appear at its mount point";
        return false;
    }
    return true;
}

bool TMountedDisk::IsMounted() const { return DeviceOf(FMountPoint) != DeviceOf(FFolder); }

bool TMountedDisk::RunTool(const std::string &tool, const std::vector<std::string> &arguments,
                           std::string *printed) {
    const std::string program = FindTool(tool);
    if (program.empty()) {
        FUnavailable = tool + " is not installed";
        return false;
    }
    // The output goes to a file: a FUSE daemon keeps the descriptors it was given.
    const std::string log = FFolder + "/" + tool + ".log";
    const pid_t child = fork();
    if (child == 0) {
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int input = open("/dev/null", O_RDONLY);
        if (output < 0 || input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0)
            _exit(127);
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        FUnavailable = "cannot run " + tool;
        return false;
    }
    std::ostringstream output;
    output << std::ifstream(log).rdbuf();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        FUnavailable = tool + " failed: " + output.str();
        return false;
    }
    if (printed)
        *printed = output.str();
    return true;
}
