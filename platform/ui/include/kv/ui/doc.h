#pragma once
// Documents, views, frames and the templates that make them by class.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/app.h"
#include "kv/ui/dc.h"
#include "kv/ui/wnd.h"

class CView;
class CFrameWnd;
class CMDIChildWnd;
class CMDIFrameWnd;
class CDocTemplate;
struct CPrintInfo;

// Views tell each other of changes through their document.
class KV_EXPORT CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const std::string& path);
    virtual BOOL OnSaveDocument(const std::string& path);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks, for a modified document, whether to save ("Save changes to <title>?"); false to stay open.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return m_views; }
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    // Calls OnUpdate of every view but sender.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    BOOL IsModified() const { return m_modified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified; }
    const std::string& GetTitle() const { return m_title; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_path; }
    virtual void SetPathName(const std::string& path, BOOL addToRecent = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_template; }
    bool OnCmdMsg(UINT id, int code, void* extra) override;

    BOOL m_bAutoDelete = TRUE;
    CDocTemplate* m_template = nullptr;

private:
    std::vector<CView*> m_views;
    bool m_modified = false;
    std::string m_title, m_path;
};

// Makes objects of a registered class by its name, as the templates make documents, frames and views. The
// newest registration of a name makes its objects.
using KVFactory = std::function<CCmdTarget*()>;
KV_EXPORT void KVRegisterClass(const std::string& name, KVFactory factory);
KV_EXPORT CCmdTarget* KVCreateObject(const std::string& name);
// A registration that lasts as long as the object: a library's static one goes when the library is unloaded (so
// no factory is left pointing into unloaded code), and the registration it covered counts again.
struct KV_EXPORT KVClassRegistration {
    KVClassRegistration(const std::string& name, KVFactory factory);
    ~KVClassRegistration();
    KVClassRegistration(const KVClassRegistration&) = delete;
    KVClassRegistration& operator=(const KVClassRegistration&) = delete;
    std::string name;
};
// Registers a class that templates make by name (in the class's source file).
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                                       \
    static KVClassRegistration kvRegister_##theClass(#theClass, [] { return static_cast<CCmdTarget*>(new theClass); });
#define RUNTIME_CLASS(theClass) #theClass

class KV_EXPORT CDocTemplate : public CCmdTarget {
public:
    // The names of the classes of a document, its frame and its view.
    CDocTemplate(UINT resourceId, std::string docClass, std::string frameClass, std::string viewClass);
    ~CDocTemplate() override;
    virtual CDocument* OpenDocumentFile(const std::string& path, BOOL makeVisible = TRUE) = 0;
    // The fields of the template's text in the string table (its resource id), separated by "\n".
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    virtual BOOL GetDocString(std::string& text, DocStringIndex index) const;
    CDocument* CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    const std::vector<CDocument*>& Documents() const { return m_docs; }
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& pos) const;
    void CloseAllDocuments(BOOL endSession);
    UINT m_nIDResource;
    std::string m_docClass, m_frameClass, m_viewClass;
    // Where new frames go (the main MDI frame).
    CMDIFrameWnd* m_mainFrame = nullptr;

private:
    std::vector<CDocument*> m_docs;
};

// The New command's question when several templates offer a document kind: the kinds by their names (the
// "filenew" modal run's object); chosen is the index picked.
struct KVDocumentKindChoice {
    std::vector<std::string> kinds;
    int chosen = 0;
};

class KV_EXPORT CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    CDocument* OpenDocumentFile(const std::string& path, BOOL makeVisible = TRUE) override;
    // A new document as OpenDocumentFile makes one with no path, handed to prepare once it and its frame are made
    // and before its OnNewDocument (what the document is opened on, given by its opener).
    CDocument* OpenNewDocument(const std::function<void(CDocument&)>& prepare, BOOL makeVisible = TRUE);

private:
    CDocument* open(const std::string& path, const std::function<void(CDocument&)>& prepare, BOOL makeVisible);
};

class KV_EXPORT CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    CDocument* OpenDocumentFile(const std::string& path, BOOL makeVisible = TRUE) override;
};
