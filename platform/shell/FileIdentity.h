#pragma once
// Whether two paths are one file, where inode numbers cannot tell: exfat-fuse
// and fusefat number each spelling of a name apart, sshfs each name.
#include <string>

// Whether two paths may name one entry of one folder, so that neither may
// replace or remove the other. Names that differ in case only are compared
// as their folders spell them; where a folder cannot tell, they are taken as
// one.
bool OneEntry(const std::string &a, const std::string &b);

// Whether two regular files hold the same bytes.
bool SameContent(const std::string &a, const std::string &b);
