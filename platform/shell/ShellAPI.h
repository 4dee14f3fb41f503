#pragma once
// The Windows shell's file operation, for one source and one target per call.
// Lists hold Windows-1252 paths, each ended by a NUL, the list by a second NUL.

struct SHFILEOPSTRUCTA {
    void *hwnd; // ignored: the dialogs have no owner window
    unsigned int wFunc; // FO_MOVE or FO_COPY
    const char *pFrom; // one entry; an empty list is reported to the user
    const char *pTo; // one entry: the new full name or an existing folder
    unsigned short fFlags; // FOF_ALLOWUNDO is accepted; Linux has no undo
    int fAnyOperationsAborted; // set when the user declined a question or cancelled
    void *hNameMappings;
    const char *lpszProgressTitle;
};

constexpr unsigned int FO_MOVE = 1, FO_COPY = 2;
constexpr unsigned short FOF_ALLOWUNDO = 0x0040;

class TPresenter;

// 0 on success. Nonzero when the user declined or cancelled, after an error
// that was shown to the user, and, without a box, for a request that is not
// one move or copy of one source to one target. The questions, errors and
// progress go through the application's presenter.
int SHFileOperationA(SHFILEOPSTRUCTA *lpFileOp);
// The same through the given presenter.
int SHFileOperationA(SHFILEOPSTRUCTA *lpFileOp, TPresenter &presenter);
