#pragma once
// A small file system of its own, as the disks a station keeps or carries its
// audio on: an image file of NTFS, exFAT or FAT mounted by its FUSE driver,
// a bindfs view of a folder, or a network share: a folder served by OpenSSH's
// sftp-server and mounted by sshfs, with no ssh daemon and no network between
// them, the served folder a memory disk of that size. Mounting needs root and
// the drivers; where it cannot be done, Unavailable() says why. A guardian
// process unmounts it and removes the image when the object goes, and also
// when the test dies.
#include <string>
#include <sys/types.h>
#include <vector>

enum class TDiskKind { Ntfs, Exfat, Fat, Bindfs, Sshfs };

class TMountedDisk {
public:
    // The server's options go to sftp-server (sshfs only): "-P remove" denies
    // removals, "-P write" writes; the client's go to sshfs ("-o", "follow_symlinks").
    explicit TMountedDisk(TDiskKind kind, int megabytes = 32,
                          std::vector<std::string> serverOptions = {},
                          std::vector<std::string> clientOptions = {});
    TMountedDisk(const TMountedDisk &) = delete;
    TMountedDisk &operator=(const TMountedDisk &) = delete;
    ~TMountedDisk();

    const char *Name() const;
    // The mount point; empty when it is not mounted.
    const std::string &Path() const { return FMountPoint; }
    // The folder that bindfs or the share shows at the mount point, as this
    // machine reaches it without them.
    std::string Shown() const;
    const std::string &Unavailable() const { return FUnavailable; }
    // fusefat refuses every name outside ASCII.
    bool TakesNonAsciiNames() const { return FKind != TDiskKind::Fat; }

private:
    bool StartGuardian();
    bool Mount(int megabytes);
    bool MountShare(int megabytes);
    // Runs a tool to its end; false, with the reason set, when it fails.
    bool RunTool(const std::string &tool, const std::vector<std::string> &arguments,
                 std::string *printed = nullptr);
    bool IsMounted() const;

    TDiskKind FKind;
    std::vector<std::string> FServerOptions;
    std::vector<std::string> FClientOptions;
    std::string FFolder; // holds the image (or the folder bindfs or sshfs show) and the mount point
    std::string FMountPoint;
    std::string FUnavailable;
    pid_t FGuardian = -1;
    int FGuardianPipe = -1; // its end closes when this process ends, however it ends
};
