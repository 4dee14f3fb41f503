/*
 * Turns a shell request record into one TransferFile call and maps the outcome back to a return
 * code and the abort flag. The shorter overload only supplies the application's presenter.
 * Requests that do not fit one copy or move are turned away before the presenter is used, so no
 * box appears for them.
 */
#include "shell/ShellAPI.h"

#include "forms/Application.h"
#include "shell/FileTransfer.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace {
// What the Windows shell returns when the user cancels (ERROR_CANCELLED).
constexpr int ResultAborted = 1223;
constexpr int ResultFailed = 1;

// The one entry of a double-NUL list; an empty list gives an empty entry,
// several entries give nothing.
std::optional<std::string_view> SingleEntry(const char *list) {
    const size_t length = std::strlen(list);
    // "a\0b\0\0" has length 1 and 'b' at index 2, so it is refused; an empty list is accepted
    // without reading past its first NUL.
    if (length > 0 && list[length + 1] != '\0')
        return std::nullopt;
    return std::string_view(list, length);
}
} // namespace

int SHFileOperationA(SHFILEOPSTRUCTA *lpFileOp) {
    return SHFileOperationA(lpFileOp, Application->Presenter());
}

int SHFileOperationA(SHFILEOPSTRUCTA *lpFileOp, TPresenter &presenter) {
    if (!lpFileOp || !lpFileOp->pFrom || !lpFileOp->pTo)
        return ResultFailed;
    // Cleared before the remaining checks, so a refusal below cannot leave the flag of an earlier
    // call set.
    lpFileOp->fAnyOperationsAborted = 0;
    if (lpFileOp->wFunc != FO_COPY && lpFileOp->wFunc != FO_MOVE)
        return ResultFailed;
    const std::optional<std::string_view> source = SingleEntry(lpFileOp->pFrom);
    const std::optional<std::string_view> target = SingleEntry(lpFileOp->pTo);
    if (!source || !target)
        return ResultFailed;
    const TTransferKind kind =
        lpFileOp->wFunc == FO_COPY ? TTransferKind::Copy : TTransferKind::Move;
    switch (TransferFile({kind, *source, *target, presenter})) {
    case TTransferOutcome::Done: return 0;
    case TTransferOutcome::Aborted: lpFileOp->fAnyOperationsAborted = 1; return ResultAborted;
    case TTransferOutcome::Failed: break;
    }
    return ResultFailed;
}
