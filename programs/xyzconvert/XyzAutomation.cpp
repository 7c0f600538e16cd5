/*
 * Lets other programs hold this one open over the session bus. XyzConvertServeObjects puts one
 * object on the bus; CreateObject makes a proxy for the calling client, and Release or the
 * client's departure destroys it. A proxy and the main dialog point at each other, and the dialog
 * refuses to close while its pointer is set. The dialog knows just one proxy at a time, so
 * XyzConvertStopServing must destroy them all while the dialog still exists.
 */
#include "XyzAutomation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>

#include <map>
#include <memory>

#include "XyzConvertDlg.h"
#include "kv/ui/app.h"

// {5F0C2E7A-9B41-4C6D-8E2F-3A7D1B9C4E60}
const CLSID kXyzConvertClassId{0x5F0C2E7A, 0x9B41, 0x4C6D, {0x8E, 0x2F, 0x3A, 0x7D, 0x1B, 0x9C, 0x4E, 0x60}};

// The factory comes into being at the first call, which has to precede the registering of all
// factories.
COleObjectFactory& XyzConvertFactory()
{
    static COleObjectFactory factory(kXyzConvertClassId, "XyzConvert.Application", FALSE);
    return factory;
}

CXyzConvertDlgAutoProxy::CXyzConvertDlgAutoProxy()
{
    AfxOleLockApp();
    CWinApp* app = AfxGetApp();
    m_pDialog = app ? dynamic_cast<CXyzConvertDlg*>(app->m_pMainWnd) : nullptr;
    // The newest proxy takes the dialog over: with two clients, the second one's proxy is the
    // bound one.
    if (m_pDialog) m_pDialog->m_pAutoProxy = this;
}

CXyzConvertDlgAutoProxy::~CXyzConvertDlgAutoProxy()
{
    // A proxy that a later one has displaced must not unbind its successor.
    if (m_pDialog && m_pDialog->m_pAutoProxy == this) m_pDialog->m_pAutoProxy = nullptr;
    AfxOleUnlockApp();
}

namespace {
const char* const kObjectPath = "/Application";
const char* const kInterface = "org.kavrel.Automation";

// The program's object on the bus: each caller of "CreateObject" holds one automation object.
class AutomationObjects : public QDBusVirtualObject {
public:
    AutomationObjects()
    {
        m_watcher.setConnection(QDBusConnection::sessionBus());
        m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // A client that ends or crashes without calling Release is treated as if it had called it.
        QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered,
                         [this](const QString& client) { release(client); });
    }
    // The proxies go without passing through release(), so stopping does not try to end the
    // dialog.
    ~AutomationObjects() override { m_held.clear(); }
    AutomationObjects(const AutomationObjects&) = delete;
    AutomationObjects& operator=(const AutomationObjects&) = delete;

    int Held() const { return int(m_held.size()); }

    QString introspect(const QString& path) const override
    {
        (void)path;
        return QStringLiteral("<interface name=\"%1\"><method name=\"CreateObject\"/><method name=\"Release\"/>"
                              "</interface>")
            .arg(QLatin1String(kInterface));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells Qt that the message was not handled here.
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != QLatin1String(kInterface))
            return false;
        // For a received message this is the sender's bus name, which serves as the client's key.
        const QString client = message.service();
        if (message.member() == QLatin1String("CreateObject")) {
            // A repeated CreateObject is answered but adds nothing, so one Release always
            // suffices.
            if (!m_held.count(client)) {
                m_held[client] = std::make_unique<CXyzConvertDlgAutoProxy>();
                m_watcher.addWatchedService(client);
            }
        } else if (message.member() == QLatin1String("Release")) {
            release(client);
        } else {
            return false;
        }
        connection.send(message.createReply());
        return true;
    }

private:
    void release(const QString& client)
    {
        // Erasing runs the proxy's destructor, which unlocks the application and may clear the
        // dialog's pointer; the checks below depend on both. If A and B hold objects and B, the
        // bound one, leaves, the pointer is null here and passes to A.
        if (!m_held.erase(client)) return;
        m_watcher.removeWatchedService(client);
        CWinApp* app = AfxGetApp();
        auto* dialog = app ? dynamic_cast<CXyzConvertDlg*>(app->m_pMainWnd) : nullptr;
        // The dialog stays bound to an object some client still holds.
        if (dialog && !m_held.empty() && !dialog->m_pAutoProxy) dialog->m_pAutoProxy = m_held.begin()->second.get();
        // The last object gone while nobody sees the dialog: the program has nothing left to do.
        if (m_held.empty() && AfxOleCanExitApp() && dialog && dialog->GetSafeHwnd() && !dialog->IsWindowVisible())
            dialog->EndDialog(IDOK);
    }

    std::map<QString, std::unique_ptr<CXyzConvertDlgAutoProxy>> m_held;
    QDBusServiceWatcher m_watcher;
};

std::unique_ptr<AutomationObjects> g_objects;
}  // namespace

void XyzConvertServeObjects()
{
    if (g_objects || !XyzConvertFactory().IsRegistered()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto objects = std::make_unique<AutomationObjects>();
    // If the path cannot be registered, the object dies on return and g_objects stays null.
    if (bus.registerVirtualObject(QLatin1String(kObjectPath), objects.get())) g_objects = std::move(objects);
}

void XyzConvertStopServing()
{
    if (!g_objects) return;
    // The path is withdrawn first, so that no call can reach an object being destroyed.
    QDBusConnection::sessionBus().unregisterObject(QLatin1String(kObjectPath));
    g_objects.reset();
}

int XyzConvertObjectsHeld()
{
    return g_objects ? g_objects->Held() : 0;
}
