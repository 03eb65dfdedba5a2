#include "FileActionFixture.h"

#include "files/ZipCreator.h"

#include <Poco/DigestEngine.h>
#include <Poco/DigestStream.h>
#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/SHA1Engine.h>
#include <Poco/StreamCopier.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <fstream>
#include <sstream>

#include "support/Polling.h"

namespace FileActionTest {

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::ostringstream out;
    {
        // The creator lives in a scope of its own, so it is closed and destroyed before the text
        // of the stream it writes to is taken.
        Zida::ZipCreator zip(out, true);
        for (const auto& [name, content] : entries) {
            zip.addEntry(name, content.size(), Zida::ZipArchiveFile::COMPRESSION_STORED);
            zip << content;
        }
        zip.close();
    }
    return out.str();
}

std::string pattern(std::size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        // A linear congruential step that wraps at 32 bits. The byte is taken from bits 16 to 23,
        // because the lowest bits of such a generator repeat after a few steps. With seed 0 the
        // state goes from 1 to 0x41C67EA6 and the first byte is 0xC6.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string hashOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Poco::SHA1Engine engine;
    Poco::DigestOutputStream digest(engine);
    Poco::StreamCopier::copyStream(in, digest);
    // Pushes the bytes still buffered in the stream into the engine; without it the digest could
    // miss the file's end.
    digest.close();
    return Poco::DigestEngine::digestToHex(engine.digest());
}

namespace {

void collect(const std::string& root, const std::string& relative, std::map<std::string, std::string>& tree)
{
    for (Poco::DirectoryIterator it(root + relative), end; it != end; ++it) {
        const std::string name = relative + it.name();
        // Links are noted but not followed, so a link to a parent folder cannot make the recursion
        // endless.
        if (it->isLink() || !it->isDirectory()) {
            tree[name] = it->isLink() ? "link" : hashOf(it->path());
        } else {
            tree[name + "/"] = "";
            collect(root, name + "/", tree);
        }
    }
}

} // namespace

std::map<std::string, std::string> treeOf(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    // A folder that does not exist gives an empty map, as an empty one does. The path is given its
    // closing separator because collect joins root and relative name directly.
    if (Poco::File(folder).exists())
        collect(Poco::Path(folder).makeDirectory().toString(), "", tree);
    return tree;
}

bool pumpUntil(const std::function<bool()>& condition)
{
    return VornTest::waitUntil([&] {
        // Events that workers queue for the main thread run here, before each check of the
        // condition.
        wxTheApp->ProcessPendingEvents();
        return condition();
    });
}

ModalAnswers::ModalAnswers(std::function<int(wxDialog&)> answer) : m_answer(std::move(answer))
{
    Register();
}

ModalAnswers::~ModalAnswers()
{
    Unregister();
}

int ModalAnswers::Enter(wxDialog* dialog)
{
    Shown seen{dialog->GetTitle(), wxString(), wxString(), wxString(), wxString()};
    if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
        seen.title = message->GetCaption();
        seen.message = message->GetMessage();
        seen.yesLabel = message->GetYesLabel();
        seen.noLabel = message->GetNoLabel();
        seen.extendedMessage = message->GetExtendedMessage();
    }
    shown.push_back(seen);
    // A result other than wxID_NONE makes wxWidgets end the dialog with it, without showing it.
    return m_answer(*dialog);
}

PromptAnswers::PromptAnswers()
{
    // Both functions capture this object, which is why the destructor replaces them with empty
    // ones.
    FileActionPrompts::SetAnswerer([this](const FileActionPrompts::Question& question) {
        questions.push_back(question);
        return answer;
    });
    FileActionPrompts::SetOpener([this](const wxString& path) {
        opened.push_back(path);
        return programFound;
    });
}

PromptAnswers::~PromptAnswers()
{
    FileActionPrompts::SetAnswerer({});
    FileActionPrompts::SetOpener({});
}

Library::Library()
{
    manager.setStatusPath(dir.file("status"));
    Poco::File(contentFolder()).createDirectories();
    manager.setContentPath(contentFolder());
    manager.initDataBase();
}

std::unique_ptr<Zida::ContentItem> Library::item(Zida::ContentItem::ContentType type, const std::string& path,
                                                 const std::string& bytes, const std::string& title)
{
    // The path may lead into a folder that does not exist yet, such as "saved/x.mp4".
    Poco::File(Poco::Path(dir.file(path)).parent()).createDirectories();
    dir.write(path, bytes);
    const Zida::URI uri = Zida::URI::forFile(dir.file(path));
    auto made = std::make_unique<Zida::ContentItem>(&manager, uri, type, false);
    // Set before the insert, so that the stored row has the title. The item keeps a pointer to the
    // fixture's manager and must not outlive it.
    made->Title = title;
    made->DBinsert();
    return made;
}

} // namespace FileActionTest
