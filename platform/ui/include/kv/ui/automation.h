#pragma once
// OLE and automation. There is nothing to initialise, so AfxOleInit always succeeds. The class factories of
// automation objects (which have no methods here) claim a name on the desktop session's D-Bus when a
// session bus exists ("XyzConvert.Application" → "org.kavrel.XyzConvert.Application"), so that a second
// program can see that one runs; without a session bus nothing is claimed and nothing fails.
#include <string>
#include <vector>

#include "kv/sys/types.h"

class CDocTemplate;

KV_EXPORT BOOL AfxOleInit();
KV_EXPORT void AfxEnableControlContainer();
// The application stays alive while automation clients hold objects.
KV_EXPORT void AfxOleLockApp();
KV_EXPORT void AfxOleUnlockApp();
KV_EXPORT BOOL AfxOleCanExitApp();
// Whether two texts are the same without regard to ASCII case.
KV_EXPORT bool KVSameTextNoCase(const std::string& a, const std::string& b);

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0, Data3 = 0;
    std::uint8_t Data4[8] = {};
};
using CLSID = GUID;

// A class factory of automation objects, known by its class id and programmatic name.
class KV_EXPORT COleObjectFactory {
public:
    COleObjectFactory(const CLSID& clsid, const std::string& progId, BOOL multiInstance = FALSE);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;
    // Claims the factory's bus name (when a session bus exists); FALSE when another program holds it.
    BOOL Register();
    void Revoke();
    BOOL IsRegistered() const { return m_registered; }
    // Nothing is written anywhere: the bus name is the registration.
    BOOL UpdateRegistry(BOOL registerServer = TRUE)
    {
        (void)registerServer;
        return TRUE;
    }
    const std::string& ProgId() const { return m_progId; }
    // The bus name of the factory.
    std::string BusName() const;
    // Every factory: registered as running, or revoked. FALSE when one could not claim its name.
    static BOOL RegisterAll();
    static void RevokeAll();
    static BOOL UpdateRegistryAll(BOOL registerServer = TRUE);
    // Whether a session bus was there to claim names on.
    static bool HaveSessionBus();

protected:
    void SetProgId(const std::string& progId) { m_progId = progId; }
    void SetClassId(const CLSID& clsid, BOOL multiInstance)
    {
        m_clsid = clsid;
        m_multiInstance = multiInstance;
    }

private:
    CLSID m_clsid;
    std::string m_progId;
    BOOL m_multiInstance;
    bool m_registered = false;
};

constexpr int OAT_INPLACE_SERVER = 0, OAT_SERVER = 1, OAT_CONTAINER = 2, OAT_DISPATCH_OBJECT = 3;

// The factory of a document template: its name is the application's name and ".Document".
class KV_EXPORT COleTemplateServer : public COleObjectFactory {
public:
    COleTemplateServer();
    void ConnectTemplate(const CLSID& clsid, CDocTemplate* docTemplate, BOOL multiInstance);
    void UpdateRegistry(int appType = OAT_INPLACE_SERVER) { (void)appType; }
    CDocTemplate* Template() const { return m_template; }

private:
    CDocTemplate* m_template = nullptr;
};
