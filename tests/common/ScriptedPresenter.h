#pragma once
// A presenter that records every box and answers it from a script, for tests.
#include "forms/Presenter.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TScriptedPresenter : public TPresenter {
public:
    // Every box shown, in order.
    std::vector<TBox> Boxes;
    // Button captions to press, one per box; an empty script presses the
    // default button. A caption the box does not have fails the test run.
    std::deque<std::string> Answers;
    // Called for each box before the script is consulted; may answer itself.
    std::function<std::optional<int>(const TBox &)> OnBox;

    // Folder dialog answers: a path for OK, std::nullopt for Cancel.
    std::deque<std::optional<std::string>> Folders;
    int FolderDialogs = 0;

    // Progress dialogs shown, and the updates they received.
    int ProgressShown = 0;
    int ProgressUpdates = 0;
    bool ProgressVisible = false;
    // Return false to cancel.
    std::function<bool(qint64 done, qint64 total)> OnProgress;

    int ShowBox(const TBox &box) override;
    bool BrowseForFolder(QWidget *owner, std::string &path) override;
    void ShowProgress(const std::string &caption, const std::string &from,
                      const std::string &to) override;
    bool UpdateProgress(qint64 done, qint64 total) override;
    void HideProgress() override;

    // The texts of all boxes, for compact comparisons.
    std::vector<std::string> Texts() const;
};

// Installs a fresh scripted presenter into the application and returns it.
TScriptedPresenter &InstallScriptedPresenter();
