// The registry of dialog tables and the dialog units of a font.
#include <QFontMetrics>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "kv/ui/resource.h"
#include "ui_private.h"

namespace {
std::mutex g_mutex;
std::map<int, KVDialogTemplate>& dialogs()
{
    static std::map<int, KVDialogTemplate> d;
    return d;
}
int mulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
}  // namespace

void KVRegisterDialog(const KVDialogTemplate& dialog)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    dialogs()[dialog.id] = dialog;
}

const KVDialogTemplate* KVFindDialog(int id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = dialogs().find(id);
    return it == dialogs().end() ? nullptr : &it->second;
}

int KVDialogUnits::X(int dlu) const
{
    return mulDiv(dlu, baseX, 4);
}

int KVDialogUnits::Y(int dlu) const
{
    return mulDiv(dlu, baseY, 8);
}

CRect KVDialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return CRect(X(x), Y(y), X(x + cx), Y(y + cy));
}

KVDialogUnits KVDialogUnitsOf(const std::string& fontName, int pointSize)
{
    const QFontMetrics m(kvui::DialogFont(fontName, pointSize));
    // The framework's base units: the average width of the 52 letters, and the character height.
    const int width = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    KVDialogUnits u;
    u.baseX = (width / 26 + 1) / 2;
    u.baseY = m.height();
    return u;
}

// ------------------------------------------------------------------------------------------ strings

namespace {
std::mutex g_stringMutex;
std::map<UINT, std::string>& strings()
{
    static std::map<UINT, std::string> s;
    return s;
}
const std::map<UINT, std::string>& layerStrings()
{
    static const std::map<UINT, std::string> s = {{AFX_IDS_IDLEMESSAGE, "Ready"}};
    return s;
}
}  // namespace

void KVRegisterString(UINT id, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_stringMutex);
    strings()[id] = text;
}

bool KVLoadString(UINT id, std::string& text)
{
    std::lock_guard<std::mutex> lock(g_stringMutex);
    auto it = strings().find(id);
    if (it == strings().end()) {
        it = layerStrings().find(id) != layerStrings().end() ? strings().emplace(id, layerStrings().at(id)).first
                                                             : strings().end();
    }
    if (it == strings().end()) {
        text.clear();
        return false;
    }
    text = it->second;
    return true;
}

std::string KVLoadString(UINT id)
{
    std::string t;
    KVLoadString(id, t);
    return t;
}

int LoadString(void*, UINT id, char* buffer, int size)
{
    std::string t;
    if (!buffer || size <= 0) return 0;
    if (!KVLoadString(id, t)) {
        buffer[0] = 0;
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string KVCommandPrompt(UINT id)
{
    const std::string t = KVLoadString(id);
    return t.substr(0, t.find('\n'));
}

std::string KVCommandTip(UINT id)
{
    const std::string t = KVLoadString(id);
    const std::size_t nl = t.find('\n');
    return nl == std::string::npos ? std::string() : t.substr(nl + 1);
}
