#pragma once
// What the engine keeps beside a target while it works, hidden and named
// after it, "." + the target's name + "." + six random letters or digits +
// ".partial" (".link.partial" for a link), so that what a crash leaves tells
// what it was and the next run to that target can remove it.
#include <string>

// The file a copy is written to. It is locked while it is written, so that a
// later transfer to the same target can tell it from a live one, and it is
// removed unless it was put in place.
class TPartialFile {
public:
    explicit TPartialFile(const std::string &target);
    TPartialFile(const TPartialFile &) = delete;
    TPartialFile &operator=(const TPartialFile &) = delete;
    ~TPartialFile();
    // Below 0, with errno set, when the file could not be made.
    int Handle() const { return FHandle; }
    const std::string &Name() const { return FName; }
    void Placed() { FPlaced = true; }
    // A failing close is a failed write. The lock goes with the handle.
    bool Close();

private:
    bool Locked();

    std::string FName;
    int FHandle = -1;
    bool FPlaced = false;
};

// An empty file beside the target under a partial name, made without being
// opened: a FUSE driver may keep a file removed while open under a hidden
// name for good. Its name, or empty with errno set.
std::string MakeEmptyFileBeside(const std::string &target);

// The old file at the target of a move across file systems, kept under a
// partial name until the source is gone, so that a source that cannot be
// removed after all leaves it as it was. Locked, as a partial file is. Put
// back unless dropped.
class TOldTarget {
public:
    TOldTarget() = default;
    TOldTarget(const TOldTarget &) = delete;
    TOldTarget &operator=(const TOldTarget &) = delete;
    ~TOldTarget();
    // 0 or the error.
    int Keep(const std::string &target);
    // The new file has the target's name.
    void Replaced() { FStillNamed = false; }
    // The move is done: the old file goes.
    void Drop();
    void PutBack();

private:
    std::string FTarget;
    std::string FKept; // empty unless an old file is kept
    bool FStillNamed = true; // the target's name holds the old file too
    int FLock = -1;
};

// A symbolic link with that text beside the target, to be renamed over it:
// its name (unique to the run), or empty with errno set.
std::string MakeLinkBeside(const std::string &target, const std::string &text);

// Removes what killed runs left beside the same target as own (one of this
// run's names, which stays): partial files that no transfer holds locked,
// links under the engine's link name. Nothing else. 0 or the error of
// reading the folder.
int RemoveStaleEngineFiles(const std::string &own);
