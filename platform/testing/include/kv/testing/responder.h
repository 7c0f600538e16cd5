#pragma once
// The scripted responder: while it lives, it answers everything modal from one queue of expectations, in
// order: message boxes ("a box with this text → IDYES"), file dialogs ("a save dialog → this path") and
// modal runs of the UI layer ("dialog 133 → run this on it, then press OK"). A prompt that does not match
// the next expectation, or comes when none is left, fails the running test with the prompt's text and is
// answered by its default (Cancel for dialogs), so a test never hangs; expectations left over when the
// responder goes fail the test too.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kv/prompt.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/modal.h"

namespace kvtest {

class Responder {
public:
    Responder();
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Message boxes: the next prompt must show exactly this text (or one containing part). shown, when set, runs
    // while the box is up, before it is answered.
    void Expect(const std::string& text, int answer, std::function<void()> shown = {});
    void ExpectContaining(const std::string& part, int answer);

    // File dialogs: the next one must be an open (or save) dialog; it answers the paths, or cancels when
    // none are given. check, when set, looks at the request first (its title, filter, flags).
    void ExpectOpenFile(std::vector<std::string> paths, std::function<void(const KVFileDialogRequest&)> check = {});
    void ExpectSaveFile(std::string path, std::function<void(const KVFileDialogRequest&)> check = {});
    void ExpectFileDialogCancel(bool open);
    // The general form: body answers the request as the user would (the paths, the read-only box, a press
    // of Help) and returns whether the user chose.
    void ExpectFileDialog(bool open, std::function<bool(KVFileDialogRequest&)> body);

    // Modal runs: the next one must be of this kind (and id, for dialogs; 0 takes any). body runs on the
    // object while it is up and returns the command that ends it (IDOK, IDCANCEL or another button id);
    // the layer presses it unless body ended the run itself.
    using ModalBody = std::function<std::intptr_t(void* object)>;
    void ExpectModal(const std::string& kind, int id, ModalBody body);
    // The typed form: T is the dialog class (it names its modal base as T::KVModalBase).
    template <class T>
    void ExpectDialog(int id, std::function<std::intptr_t(T&)> body, const std::string& kind = "dialog")
    {
        ExpectModal(kind, id, [body = std::move(body)](void* object) -> std::intptr_t {
            auto* base = static_cast<typename T::KVModalBase*>(object);
            T* typed = dynamic_cast<T*>(base);
            if (!typed) return Responder::WrongType();
            return body(*typed);
        });
    }

    struct SeenPrompt {
        std::string kind;  // "message", "open", "save", or the modal kind
        std::string text;  // the text of a message box, the title of a file dialog, the caption of a modal run
        std::string caption;
        int id = 0;
        UINT type = 0;
    };
    // Every prompt seen so far, in order.
    std::vector<SeenPrompt> SeenPrompts() const;
    // The message boxes seen so far.
    std::vector<KVPrompt> Seen() const;
    bool Done() const;

    // The responder that is active (the newest alive), or null.
    static Responder* Active();
    static std::intptr_t WrongType();

private:
    struct Expectation;
    class FileService;
    void push(Expectation e);
    int answerMessage(const KVPrompt& prompt);
    bool answerFile(KVFileDialogRequest& request);
    bool answerModal(const KVModalRequest& request, std::intptr_t& result);
    // Takes the next expectation if it is of the given kind; reports the mismatch otherwise.
    bool take(const SeenPrompt& seen, std::function<bool(const Expectation&)> matches, Expectation& out);

    mutable std::mutex m_mutex;
    std::deque<Expectation> m_expected;
    std::vector<SeenPrompt> m_seen;
    std::vector<KVPrompt> m_messages;
    KVPromptHook m_previousPrompt;
    std::shared_ptr<KVFileDialogService> m_previousFiles;
    KVModalHook m_previousModal;
    Responder* m_outer = nullptr;
};

// The name the first tests knew the responder by.
using PromptRecorder = Responder;

// Installs the test-wide fallback: any prompt that comes while no responder is alive fails the running
// test with its text and gets its default answer. The test main calls it once.
void InstallStrictPrompts();

}  // namespace kvtest
