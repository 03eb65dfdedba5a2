#pragma once

#include "Export/FileActionPrompts.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/modalhook.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FileActionTest {

// A zip archive of the entries, stored.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries);
// Bytes that differ from position to position, seeded.
std::string pattern(std::size_t length, unsigned seed);
// SHA-1 of a file's contents in hex.
std::string hashOf(const std::string& path);
// Every entry below the folder (relative path, "/" at folders' ends) with
// the hash of each file, "" for folders; hidden entries included.
std::map<std::string, std::string> treeOf(const std::string& folder);
// Handles queued events on the main thread until the condition holds.
bool pumpUntil(const std::function<bool()>& condition);

// A modal dialog the actions showed, as the hook saw it.
struct Shown {
    wxString title;
    wxString message;
    wxString yesLabel;
    wxString noLabel;
    wxString extendedMessage;
};

// Answers every modal dialog (message boxes and the digital copy's result)
// without showing it: the answer function gets the dialog, returns its end.
class ModalAnswers : public wxModalDialogHook {
public:
    explicit ModalAnswers(std::function<int(wxDialog&)> answer);
    ~ModalAnswers() override;

    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

    std::vector<Shown> shown;

private:
    std::function<int(wxDialog&)> m_answer;
};

// Answers the actions' path questions and takes their hand-overs to the
// desktop, recording both.
class PromptAnswers {
public:
    PromptAnswers();
    ~PromptAnswers();

    wxString answer;  // the path chosen; empty cancels
    bool programFound = true;  // whether a program takes what is opened
    std::vector<FileActionPrompts::Question> questions;
    std::vector<wxString> opened;
};

// A content manager on a catalogue in a temporary folder, with its content
// folder there too; items for files anywhere.
class Library : public ::testing::Test {
protected:
    Library();

    std::string contentFolder() const { return dir.file("content"); }
    // An item of the type for the file at path (below the temporary
    // folder), written with the bytes; its row is stored.
    std::unique_ptr<Zida::ContentItem> item(Zida::ContentItem::ContentType type, const std::string& path,
                                            const std::string& bytes, const std::string& title);

    VornTest::TempDir dir;
    Zida::ContentManager manager;
};

} // namespace FileActionTest
