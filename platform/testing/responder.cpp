/*
 * Answers message boxes, file dialogs and other modal dialogs from a queue that the test fills
 * beforehand. While a Responder lives its hooks are installed, and each prompt passes through
 * take, which compares it with the front of the queue only, so the order counts across all kinds
 * of prompt. A prompt that does not match fails the test and gets a default or cancelling answer,
 * so the run goes on. InstallStrictPrompts sets hooks for the time without a Responder, where
 * every prompt is a failure.
 */
#include "kv/testing/responder.h"

#include <gtest/gtest.h>

namespace kvtest {

namespace {
// Guards g_active, the innermost living responder; the queue and the records of each responder
// have their own m_mutex.
std::mutex g_activeMutex;
Responder* g_active = nullptr;
// A modal body returns this when the object is not of the class it wanted; answerModal turns it
// into a failure and IDCANCEL, so no real answer may have this value.
constexpr std::intptr_t kWrongType = -0x7654321;

std::string describe(const Responder::SeenPrompt& s)
{
    if (s.kind == "message") return "message box \"" + s.text + "\" (caption \"" + s.caption + "\")";
    if (s.kind == "open" || s.kind == "save") return s.kind + " file dialog \"" + s.text + "\"";
    return s.kind + " " + std::to_string(s.id) + " \"" + s.text + "\"";
}
}  // namespace

// The kind decides which fields count: text, partial, answer and shown for a message; paths, check
// and fileBody for a file dialog; id and body for the other modal kinds.
struct Responder::Expectation {
    std::string kind;  // "message", "open", "save", or a modal kind
    std::string text;
    bool partial = false;
    int answer = 0;
    int id = 0;
    std::vector<std::string> paths;
    std::function<void(const KVFileDialogRequest&)> check;
    std::function<bool(KVFileDialogRequest&)> fileBody;
    ModalBody body;
    std::function<void()> shown;

    std::string Describe() const
    {
        if (kind == "message") return "message box \"" + text + "\"";
        if (kind == "open" || kind == "save") return kind + " file dialog";
        return kind + " " + std::to_string(id);
    }
};

class Responder::FileService : public KVFileDialogService {
public:
    explicit FileService(Responder* owner) : m_owner(owner) { }
    bool Run(KVFileDialogRequest& request) override { return m_owner->answerFile(request); }

private:
    Responder* m_owner;
};

// Responders nest: each keeps the outer one and the hooks it replaced. They must end in reverse
// order of construction, or the hooks of a responder already gone would be put back.
Responder::Responder()
{
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        m_outer = g_active;
        g_active = this;
    }
    m_previousPrompt = KVSetPromptHook([this](const KVPrompt& p) { return answerMessage(p); });
    m_previousFiles = KVSetFileDialogService(std::make_shared<FileService>(this));
    m_previousModal = KVSetModalHook(
        [this](const KVModalRequest& r, std::intptr_t& result) { return answerModal(r, result); });
}

Responder::~Responder()
{
    KVSetModalHook(m_previousModal);
    KVSetFileDialogService(m_previousFiles);
    KVSetPromptHook(m_previousPrompt);
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        g_active = m_outer;
    }
    // What is still queued was never asked for. An expectation that met the wrong prompt has
    // already left the queue in take, so it is not reported a second time here.
    for (const auto& e : m_expected) ADD_FAILURE() << "expected prompt never came: " << e.Describe();
}

Responder* Responder::Active()
{
    std::lock_guard<std::mutex> lock(g_activeMutex);
    return g_active;
}

std::intptr_t Responder::WrongType()
{
    return kWrongType;
}

void Responder::push(Expectation e)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expected.push_back(std::move(e));
}

void Responder::Expect(const std::string& text, int answer, std::function<void()> shown)
{
    Expectation e;
    e.kind = "message";
    e.text = text;
    e.answer = answer;
    e.shown = std::move(shown);
    push(std::move(e));
}

void Responder::ExpectContaining(const std::string& part, int answer)
{
    Expectation e;
    e.kind = "message";
    e.text = part;
    e.partial = true;
    e.answer = answer;
    push(std::move(e));
}

void Responder::ExpectFileDialog(bool open, std::function<bool(KVFileDialogRequest&)> body)
{
    Expectation e;
    e.kind = open ? "open" : "save";
    e.fileBody = std::move(body);
    push(std::move(e));
}

void Responder::ExpectOpenFile(std::vector<std::string> paths, std::function<void(const KVFileDialogRequest&)> check)
{
    Expectation e;
    e.kind = "open";
    e.paths = std::move(paths);
    e.check = std::move(check);
    push(std::move(e));
}

void Responder::ExpectSaveFile(std::string path, std::function<void(const KVFileDialogRequest&)> check)
{
    Expectation e;
    e.kind = "save";
    e.paths = {std::move(path)};
    e.check = std::move(check);
    push(std::move(e));
}

// With neither paths nor a body set, answerFile returns false, which stands for the user
// cancelling.
void Responder::ExpectFileDialogCancel(bool open)
{
    Expectation e;
    e.kind = open ? "open" : "save";
    push(std::move(e));
}

// An id of 0 accepts any dialog of this kind, and an empty body answers IDOK.
void Responder::ExpectModal(const std::string& kind, int id, ModalBody body)
{
    Expectation e;
    e.kind = kind;
    e.id = id;
    e.body = std::move(body);
    push(std::move(e));
}

std::vector<Responder::SeenPrompt> Responder::SeenPrompts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

std::vector<KVPrompt> Responder::Seen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

bool Responder::Done() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_expected.empty();
}

// Records the prompt even when it is unexpected, and fills out only on success. The mutex is held
// while matches runs, so matches must not call a method that locks it again.
bool Responder::take(const SeenPrompt& seen, std::function<bool(const Expectation&)> matches, Expectation& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.push_back(seen);
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected " << describe(seen);
        return false;
    }
    // The front is used up even on a mismatch. With A and B queued and B coming first, B is
    // compared with A and fails; an A coming later is then compared with B and fails too.
    Expectation e = std::move(m_expected.front());
    m_expected.pop_front();
    if (!matches(e)) {
        ADD_FAILURE() << describe(seen) << " where " << e.Describe() << " was expected";
        return false;
    }
    out = std::move(e);
    return true;
}

int Responder::answerMessage(const KVPrompt& prompt)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(prompt);
    }
    SeenPrompt s{"message", prompt.text, prompt.caption, 0, prompt.type};
    Expectation e;
    auto matches = [&](const Expectation& x) {
        if (x.kind != "message") return false;
        return x.partial ? prompt.text.find(x.text) != std::string::npos : prompt.text == x.text;
    };
    if (!take(s, matches, e)) return KVDefaultAnswer(prompt.type);
    // Runs after take has released the mutex, so the callback may queue further expectations or
    // read the prompts seen so far.
    if (e.shown) e.shown();
    return e.answer;
}

bool Responder::answerFile(KVFileDialogRequest& request)
{
    const std::string kind = request.open ? "open" : "save";
    SeenPrompt s{kind, request.title, {}, 0, request.flags};
    Expectation e;
    if (!take(
            s, [&](const Expectation& x) { return x.kind == kind; }, e))
        return false;
    if (e.check) e.check(request);
    // A body takes precedence over fixed paths, and one that returns true but leaves the paths
    // empty still counts as a cancel.
    if (e.fileBody) return e.fileBody(request) && !request.paths.empty();
    if (e.paths.empty()) return false;
    request.paths = e.paths;
    return true;
}

bool Responder::answerModal(const KVModalRequest& request, std::intptr_t& result)
{
    SeenPrompt s{request.kind, request.caption, {}, request.id, 0};
    Expectation e;
    auto matches = [&](const Expectation& x) {
        return x.kind == request.kind && (x.id == 0 || x.id == request.id);
    };
    if (!take(s, matches, e)) {
        result = IDCANCEL;
        return true;
    }
    // The body also runs without the mutex, so it can call Expect for prompts that the dialog
    // itself raises before it ends.
    result = e.body ? e.body(request.object) : IDOK;
    if (result == kWrongType) {
        ADD_FAILURE() << describe(s) << " is not of the class the test expected";
        result = IDCANCEL;
    }
    return true;
}

// The hooks replaced here are not kept, so nothing puts them back. A Responder made later saves
// these strict ones and restores them when it ends.
void InstallStrictPrompts()
{
    KVSetPromptHook([](const KVPrompt& p) {
        ADD_FAILURE() << "unexpected message box \"" << p.text << "\" (caption \"" << p.caption << "\")";
        return KVDefaultAnswer(p.type);
    });
    KVSetModalHook([](const KVModalRequest& r, std::intptr_t& result) {
        ADD_FAILURE() << "unexpected " << r.kind << " " << r.id << " \"" << r.caption << "\"";
        result = IDCANCEL;
        return true;
    });
    class Strict : public KVFileDialogService {
        bool Run(KVFileDialogRequest& r) override
        {
            ADD_FAILURE() << "unexpected " << (r.open ? "open" : "save") << " file dialog \"" << r.title << "\"";
            return false;
        }
    };
    KVSetFileDialogService(std::make_shared<Strict>());
}

}  // namespace kvtest
