// The library's status texts: sent through its status channel, or collected by the capture the current thread
// has set.
#include "common.h"

#include "kv/numeric/status_channel.h"

namespace kvgrav {
namespace {
thread_local std::vector<std::string>* t_capture = nullptr;
}

void Say(const char* text)
{
    if (t_capture) {
        t_capture->emplace_back(text ? text : "");
        return;
    }
    kvstatus::Text(text);
}

TextCapture::TextCapture(std::vector<std::string>& sink) : m_previous(t_capture)
{
    t_capture = &sink;
}

TextCapture::~TextCapture()
{
    t_capture = m_previous;
}

}  // namespace kvgrav
