#pragma once
// TStringList: the list of lines the program loads its configuration into.
#include "rtl/SysUtils.h"

#include <string>
#include <vector>

DECLARE_EXCEPTION(EStringListError, Exception)
DECLARE_EXCEPTION(EStreamError, Exception)
DECLARE_EXCEPTION(EFOpenError, EStreamError)

class TStringList {
public:
    int Count() const { return static_cast<int>(FLines.size()); }
    // "List index out of bounds (%d)" for an index outside the list.
    const std::string &Get(int index) const;
    const std::string &operator[](int index) const { return Get(index); }

    // Replaces the lines with the file's: CR, LF or CR LF end a line and a NUL
    // ends the text. The file is opened for reading and refused while another
    // program holds it open for writing: "Cannot open file %s".
    void LoadFromFile(const std::string &fileName);
    void SetText(std::string_view text);

private:
    std::vector<std::string> FLines;
};
