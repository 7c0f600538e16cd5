/*
 * Publishes the program's object factories as names on the D-Bus session bus and counts the locks
 * that keep the application alive. Each factory enters itself in g_factories when constructed and
 * leaves when destroyed; RegisterAll and RevokeAll walk a copy of that list. A factory's bus name
 * is computed from its program id, so ConnectTemplate has to set the id before registration.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "kv/ui/app.h"
#include "kv/ui/automation.h"
#include "ui_private.h"

namespace {
std::atomic<int> g_locks{0};
// Guards g_factories only; it is not recursive, so no factory may be created or destroyed while it
// is held.
std::mutex g_mutex;
std::vector<COleObjectFactory*> g_factories;

// A bus name element: letters, digits and "_" only, not starting with a digit.
std::string busElement(const std::string& text)
{
    std::string out;
    for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // D-Bus forbids empty elements and leading digits: "3D" becomes "_3D", "" becomes "_", and
    // "My-App" has already become "My_App".
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
    return out;
}
}  // namespace

BOOL AfxOleInit()
{
    return TRUE;
}

void AfxEnableControlContainer()
{
}

void AfxOleLockApp()
{
    ++g_locks;
}

void AfxOleUnlockApp()
{
    if (g_locks > 0) --g_locks;
}

BOOL AfxOleCanExitApp()
{
    return g_locks == 0;
}

bool KVSameTextNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

COleObjectFactory::COleObjectFactory(const CLSID& clsid, const std::string& progId, BOOL multiInstance)
    : m_clsid(clsid), m_progId(progId), m_multiInstance(multiInstance)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factories.push_back(this);
}

COleObjectFactory::~COleObjectFactory()
{
    Revoke();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factories.erase(std::remove(g_factories.begin(), g_factories.end(), this), g_factories.end());
}

std::string COleObjectFactory::BusName() const
{
    std::string name = "org.kavrel";
    std::string rest = m_progId.empty() ? std::string("Object") : m_progId;
    std::size_t start = 0;
    // Each dotted part becomes one element and empty parts vanish, so "A..B" adds ".A.B" to the
    // prefix. After a trailing dot start equals the size, which substr still accepts.
    while (start <= rest.size()) {
        const std::size_t dot = rest.find('.', start);
        const std::string part = rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!part.empty()) name += "." + busElement(part);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return name;
}

bool COleObjectFactory::HaveSessionBus()
{
    kvui::EnsureApp();
    return QDBusConnection::sessionBus().isConnected();
}

// Can be called repeatedly. It fails only when a bus is there but the name could not be had;
// without a bus the program simply runs unpublished.
BOOL COleObjectFactory::Register()
{
    if (m_registered) return TRUE;
    if (!HaveSessionBus()) return TRUE;  // nothing to claim names on: not a failure
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return TRUE;
    const QString name = kvui::ToQ(BusName());
    // Without queueing, a name owned by another process is refused at once instead of arriving at
    // some later time.
    const auto reply = bus->registerService(name, QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return FALSE;
    m_registered = true;
    return TRUE;
}

void COleObjectFactory::Revoke()
{
    if (!m_registered) return;
    m_registered = false;
    // A factory may be destroyed after Qt's application object, when the bus must no longer be
    // used. The name is computed anew here, so the program id must not change between Register and
    // Revoke.
    if (QCoreApplication::instance() && QDBusConnection::sessionBus().isConnected())
        QDBusConnection::sessionBus().interface()->unregisterService(kvui::ToQ(BusName()));
}

BOOL COleObjectFactory::RegisterAll()
{
    // Works on a copy so that the lock is not held during the bus calls. One failure does not stop
    // the others from being tried.
    std::vector<COleObjectFactory*> all;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        all = g_factories;
    }
    BOOL ok = TRUE;
    for (COleObjectFactory* f : all)
        if (!f->Register()) ok = FALSE;
    return ok;
}

void COleObjectFactory::RevokeAll()
{
    std::vector<COleObjectFactory*> all;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        all = g_factories;
    }
    for (COleObjectFactory* f : all) f->Revoke();
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL)
{
    return TRUE;
}

COleTemplateServer::COleTemplateServer() : COleObjectFactory(CLSID{}, {})
{
}

void COleTemplateServer::ConnectTemplate(const CLSID& clsid, CDocTemplate* docTemplate, BOOL multiInstance)
{
    m_template = docTemplate;
    SetClassId(clsid, multiInstance);
    CWinApp* app = AfxGetApp();
    SetProgId((app ? app->m_pszAppName : std::string("Kavrel")) + ".Document");
}
