// The registry of dialog tables and the dialog units of a font.
#include <QFontMetrics>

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
