#pragma once
// What the disk itself says of names, where device and inode numbers cannot
// tell: bindfs and sshfs show one folder under two paths and number their
// names apart, exfat-fuse and fusefat number each spelling of a name apart,
// and fusefat refuses names it cannot hold as if access were denied.
#include <string>

// Whether two paths name one entry of one folder, so that neither may replace
// or remove the other: 0, with one set, or the error of making the probe. A
// probe file made in the second path's folder is looked for in the first's,
// and where the two names differ in case only, under its name in the other
// case. Paths whose names differ otherwise are two entries, found without a call.
int OneEntry(const std::string &a, const std::string &b, bool &one);

// Whether two regular files hold the same bytes.
bool SameContent(const std::string &a, const std::string &b);

// Whether the disk refuses the name itself (fusefat takes ASCII only, and
// answers EPERM): a file under that name cannot be made beside it, one whose
// name has its letters outside ASCII replaced can.
bool RefusesName(const std::string &path);
