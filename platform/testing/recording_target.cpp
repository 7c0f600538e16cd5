/*
 * Keeps the messages sent or posted to it in order of arrival, for a test to read afterwards.
 * Send, Post and PostText all store through record; one mutex guards the list and the table of
 * text parameters, and the readers return copies, so messages may arrive on another thread
 * meanwhile. TextParams has to come before a message for its pointers to be read as text.
 */
#include "kv/testing/recording_target.h"

#include "kv/user_messages.h"

namespace kvtest {

void RecordingTarget::TextParams(UINT message, bool wIsText, bool lIsText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text[message] = {wIsText, lIsText};
}

void RecordingTarget::record(UINT message, WPARAM wParam, LPARAM lParam, bool posted, const std::string* postedText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Message m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.posted = posted;
    // The characters are copied now, as the sender's buffer may be gone when the test looks. A
    // null parameter leaves its text empty.
    auto it = m_text.find(message);
    if (it != m_text.end()) {
        if (it->second.first && wParam) m.wText = reinterpret_cast<const char*>(wParam);
        if (it->second.second && lParam) m.lText = reinterpret_cast<const char*>(lParam);
    }
    // PostText passes 0 as lParam, so its text is stored here whether or not the message was
    // registered with TextParams.
    if (postedText) m.lText = *postedText;
    m_messages.push_back(m);
}

LRESULT RecordingTarget::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    record(message, wParam, lParam, false, nullptr);
    return answer;
}

bool RecordingTarget::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    record(message, wParam, lParam, true, nullptr);
    return true;
}

bool RecordingTarget::PostText(UINT message, WPARAM wParam, const std::string& text)
{
    record(message, wParam, 0, true, &text);
    return true;
}

std::vector<RecordingTarget::Message> RecordingTarget::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<RecordingTarget::Message> RecordingTarget::Messages(UINT message) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Message> out;
    for (const auto& m : m_messages)
        if (m.message == message) out.push_back(m);
    return out;
}

void RecordingTarget::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}

TextRecorder::TextRecorder()
{
    TextParams(UM_TEXT, false, true);
}

std::vector<std::string> TextRecorder::Texts() const
{
    std::vector<std::string> out;
    for (const auto& m : Messages(UM_TEXT)) out.push_back(m.lText);
    return out;
}

}  // namespace kvtest
