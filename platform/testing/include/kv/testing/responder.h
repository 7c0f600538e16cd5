#pragma once
#include <deque>
#include <string>
#include <vector>

#include "kv/prompt.h"

namespace kvtest {

// Answers message boxes from a queue of expectations while it lives. A prompt whose text differs from the
// next expectation, or one that comes when none is left, fails the running test (and answers the
// default button); expectations left over when the recorder goes fail the test too.
class PromptRecorder {
public:
    PromptRecorder();
    ~PromptRecorder();
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    // The next prompt must show exactly this text; it is answered with answer.
    void Expect(const std::string& text, int answer);
    // The next prompt may show any text that contains this part.
    void ExpectContaining(const std::string& part, int answer);
    // Every prompt seen so far.
    const std::vector<KVPrompt>& Seen() const { return m_seen; }
    bool Done() const { return m_expected.empty(); }

private:
    struct Expectation {
        std::string text;
        bool partial;
        int answer;
    };
    int answer(const KVPrompt& prompt);
    std::deque<Expectation> m_expected;
    std::vector<KVPrompt> m_seen;
    KVPromptHook m_previous;
};

}  // namespace kvtest
