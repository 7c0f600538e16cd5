#include "kv/testing/responder.h"

#include <gtest/gtest.h>

namespace kvtest {

PromptRecorder::PromptRecorder()
{
    m_previous = KVSetPromptHook([this](const KVPrompt& p) { return answer(p); });
}

PromptRecorder::~PromptRecorder()
{
    KVSetPromptHook(m_previous);
    for (const auto& e : m_expected) ADD_FAILURE() << "expected prompt never came: \"" << e.text << "\"";
}

void PromptRecorder::Expect(const std::string& text, int answer)
{
    m_expected.push_back({text, false, answer});
}

void PromptRecorder::ExpectContaining(const std::string& part, int answer)
{
    m_expected.push_back({part, true, answer});
}

int PromptRecorder::answer(const KVPrompt& prompt)
{
    m_seen.push_back(prompt);
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected prompt: \"" << prompt.text << "\" (caption \"" << prompt.caption << "\")";
        return KVDefaultAnswer(prompt.type);
    }
    Expectation e = m_expected.front();
    m_expected.pop_front();
    bool match = e.partial ? prompt.text.find(e.text) != std::string::npos : prompt.text == e.text;
    if (!match) {
        ADD_FAILURE() << "prompt \"" << prompt.text << "\" where \"" << e.text << "\" was expected";
        return KVDefaultAnswer(prompt.type);
    }
    return e.answer;
}

}  // namespace kvtest
