#pragma once
// One copy or move of one file as the Windows shell carries it out: its
// questions, errors and progress go through the application's presenter.
#include <chrono>
#include <string_view>

enum class TTransferKind { Copy, Move };
enum class TTransferOutcome { Done, Aborted, Failed }; // Aborted: the user declined or cancelled

struct TTransfer {
    TTransferKind Kind;
    std::string_view Source; // Windows-1252 paths
    std::string_view Target; // the new full name or an existing folder
    // How long the data may take before the progress dialog appears.
    std::chrono::milliseconds ProgressDelay{500};
};

TTransferOutcome TransferFile(const TTransfer &transfer);
