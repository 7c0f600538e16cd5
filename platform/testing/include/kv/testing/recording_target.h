#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kv/message.h"

namespace kvtest {

// A message target that keeps every message it receives, sent or posted, in arrival order. Parameters of
// the messages named in TextParams are read as zero-terminated texts and copied.
class RecordingTarget : public KVMessageTarget {
public:
    struct Message {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        std::string wText, lText;
        bool posted = false;
    };

    void TextParams(UINT message, bool wIsText, bool lIsText);
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PostText(UINT message, WPARAM wParam, const std::string& text) override;

    std::vector<Message> Messages() const;
    std::vector<Message> Messages(UINT message) const;
    void Clear();
    // The answer Send gives (default 0).
    LRESULT answer = 0;

private:
    void record(UINT message, WPARAM wParam, LPARAM lParam, bool posted, const std::string* postedText);
    mutable std::mutex m_mutex;
    std::map<UINT, std::pair<bool, bool>> m_text;
    std::vector<Message> m_messages;
};

// A window of the status texts: it keeps the UM_TEXT messages it receives, whose texts Texts() gives in order.
class TextRecorder : public RecordingTarget {
public:
    TextRecorder();
    std::vector<std::string> Texts() const;
};

}  // namespace kvtest
