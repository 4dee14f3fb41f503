/*
 * Answers message boxes and folder dialogs without a user, from queues that a test fills in the
 * order the questions will come, and logs what was shown so that the test can check it afterwards.
 */
#include "tests/common/ScriptedPresenter.h"

#include "forms/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int TScriptedPresenter::ShowBox(const TBox &box) {
    Boxes.push_back(box);
    // An answer from the hook leaves the script as it was, so the next caption still waits for a
    // later box.
    if (OnBox)
        if (std::optional<int> answer = OnBox(box))
            return *answer;
    if (Answers.empty())
        return box.DefaultButton;
    const std::string answer = Answers.front();
    Answers.pop_front();
    const auto found = std::find(box.Buttons.begin(), box.Buttons.end(), answer);
    if (found == box.Buttons.end()) {
        std::fprintf(stderr, "scripted answer '%s' is not a button of the box '%s'\n",
                     answer.c_str(), box.Text.c_str());
        std::abort();
    }
    return static_cast<int>(found - box.Buttons.begin());
}

bool TScriptedPresenter::BrowseForFolder(QWidget *, std::string &path) {
    ++FolderDialogs;
    // An empty queue counts as Cancel, and Cancel leaves path as it was.
    if (Folders.empty() || !Folders.front()) {
        if (!Folders.empty())
            Folders.pop_front();
        return false;
    }
    path = *Folders.front();
    Folders.pop_front();
    return true;
}

void TScriptedPresenter::ShowProgress(const std::string &, const std::string &,
                                      const std::string &) {
    ++ProgressShown;
    ProgressVisible = true;
}

bool TScriptedPresenter::UpdateProgress(qint64 done, qint64 total) {
    ++ProgressUpdates;
    return OnProgress ? OnProgress(done, total) : true;
}

void TScriptedPresenter::HideProgress() { ProgressVisible = false; }

std::vector<std::string> TScriptedPresenter::Texts() const {
    std::vector<std::string> texts;
    for (const TBox &box : Boxes)
        texts.push_back(box.Text);
    return texts;
}

TScriptedPresenter &InstallScriptedPresenter() {
    auto presenter = std::make_unique<TScriptedPresenter>();
    // Taken before the move, which leaves the pointer null; the application owns the presenter
    // from then on.
    TScriptedPresenter &result = *presenter;
    Application->SetPresenter(std::move(presenter));
    return result;
}
