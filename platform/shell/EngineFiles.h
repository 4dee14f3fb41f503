#pragma once
// What the engine keeps beside a target while it works, hidden and named
// after it, "." + the target's name + "." + six random letters or digits +
// ".partial" (".link.partial" for a link, ".old.partial" for an old target
// kept aside), so that what a crash leaves tells what it was and the next run
// into that folder can clean it up.
#include <string>
#include <sys/stat.h>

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
// name of its own (".old.partial") until the source is gone, so that a
// source that cannot be removed after all leaves it as it was. Locked through
// that name, as a partial file is. Put back unless dropped.
class TOldTarget {
public:
    TOldTarget() = default;
    TOldTarget(const TOldTarget &) = delete;
    TOldTarget &operator=(const TOldTarget &) = delete;
    ~TOldTarget();
    // 0 or the error.
    int Keep(const std::string &target);
    // The new file has the target's name.
    void Replaced();
    // The move is done: the old file goes, once the new one is seen under the
    // target's name. One that cannot go is removed by the next transfer into
    // the folder.
    void Drop();
    // The move is undone, its source still there: the old file takes its name
    // again, in place of the new one.
    void PutBack();
    // Where the old file stays when it could not take its name again; empty otherwise.
    const std::string &LeftAt() const { return FLeftAt; }

private:
    bool Locked();
    void KeepOutOfTheSweep();

    std::string FTarget;
    std::string FKept; // empty unless an old file is kept
    std::string FLeftAt;
    bool FStillNamed = true; // the target's name holds the old file too
    int FLock = -1;
    struct stat FKeptObject = {}; // the old file as kept
    struct stat FNewObject = {}; // the new file under the target's name, once it has it
};

// A symbolic link with that text beside the target, to be renamed over it:
// its name (unique to the run), or empty with errno set.
std::string MakeLinkBeside(const std::string &target, const std::string &text);

// What killed runs left in the folder of a target, removed at the first
// transfer into it in this run of the program (later ones cost nothing):
// partial files and kept old files that no transfer holds locked, links under
// the engine's link name. A kept old file whose target's name is free takes
// that name again; one whose target holds a file goes. What this run could
// not remove there earlier is tried again at every transfer into the folder.
// A folder that cannot be read is not swept.
void RemoveStaleEngineFiles(const std::string &folder);
