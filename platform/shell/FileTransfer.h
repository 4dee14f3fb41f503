#pragma once
// One copy or move of one file as the Windows shell carries it out: its
// questions, errors and progress go through the presenter it is given.
#include <chrono>
#include <string>
#include <string_view>

class TPresenter;

enum class TTransferKind { Copy, Move };
// Aborted: the user declined or cancelled, or the program was asked to end.
enum class TTransferOutcome { Done, Aborted, Failed };

struct TTransfer {
    TTransferKind Kind;
    std::string_view Source; // Windows-1252 paths
    std::string_view Target; // the new full name or an existing folder
    TPresenter &Presenter; // asks, shows the errors and the progress
    // How long the data may take before the progress dialog appears.
    std::chrono::milliseconds ProgressDelay{500};
};

TTransferOutcome TransferFile(const TTransfer &transfer);

// The reason an error box gives for a system error, in Portuguese (Windows-1252).
std::string TransferErrorReason(int error);
