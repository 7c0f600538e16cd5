// Documents, the class registry, and the document side of the templates and the application.
#include <algorithm>
#include <map>
#include <mutex>

#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "ui_private.h"

namespace {
std::mutex g_classMutex;
// Per name, its registrations, oldest first, each with the registration object that made it (none for
// KVRegisterClass). Never destroyed: registrations of other libraries may end after this library's statics.
using Registrations = std::vector<std::pair<const void*, KVFactory>>;
// Built on first use, because registration objects in other files may run their constructors
// before this file's own statics are ready.
std::map<std::string, Registrations>& classes()
{
    static auto* c = new std::map<std::string, Registrations>;
    return *c;
}
// One more than the index, so that the first element's position (1) differs from null, which marks
// the end.
POSITION positionOf(std::size_t i)
{
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(i + 1));
}
// Expects a position that is not null: 1 gives index 0, and null would wrap round to the largest
// number.
std::size_t indexOf(POSITION p)
{
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p)) - 1;
}
// The element at pos, and pos moved to the next one (null after the last).
template <class T>
T* nextIn(const std::vector<T*>& items, POSITION& pos)
{
    // Positions are bare indices: a list of three is walked as 1, 2, 3, null. Removing an element
    // during a walk shifts those after it.
    const std::size_t i = indexOf(pos);
    T* item = i < items.size() ? items[i] : nullptr;
    pos = i + 1 < items.size() ? positionOf(i + 1) : nullptr;
    return item;
}
}  // namespace

// Goes behind earlier registrations of the name and so takes precedence over them. With no owner
// recorded, no destructor removes it.
void KVRegisterClass(const std::string& name, KVFactory factory)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    classes()[name].emplace_back(nullptr, std::move(factory));
}

// The object's address marks its entry, and the destructor finds the entry by it.
KVClassRegistration::KVClassRegistration(const std::string& n, KVFactory factory) : name(n)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    classes()[name].emplace_back(this, std::move(factory));
}

KVClassRegistration::~KVClassRegistration()
{
    // Declared outside the locked block, so the factories are destroyed after the mutex is
    // released and whatever their captures do on destruction cannot meet a held lock. Once the
    // entry is gone, the registration before it for the same name is in force again.
    Registrations gone;
    {
        std::lock_guard<std::mutex> lock(g_classMutex);
        auto it = classes().find(name);
        if (it == classes().end()) return;
        Registrations& all = it->second;
        for (auto r = all.begin(); r != all.end();) {
            if (r->first == this) {
                gone.push_back(std::move(*r));
                r = all.erase(r);
            } else {
                ++r;
            }
        }
        if (all.empty()) classes().erase(it);
    }
    // The factory ends here, while the code it came from is still loaded.
}

// The newest factory is copied under the lock and called outside it, so a constructor may itself
// register or create classes. Null for an unknown name or an empty factory.
CCmdTarget* KVCreateObject(const std::string& name)
{
    KVFactory f;
    {
        std::lock_guard<std::mutex> lock(g_classMutex);
        auto it = classes().find(name);
        if (it == classes().end() || it->second.empty()) return nullptr;
        f = it->second.back().second;
    }
    return f ? f() : nullptr;
}

// -------------------------------------------------------------------------------------------- CDocument

CDocument::CDocument() = default;

// The template lists its documents by plain pointer, so the document takes itself off that list.
CDocument::~CDocument()
{
    if (m_template) m_template->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_path.clear();
    m_modified = false;
    return TRUE;
}

// Leaves the path alone: the templates call SetPathName only after this has succeeded.
BOOL CDocument::OnOpenDocument(const std::string&)
{
    DeleteContents();
    m_modified = false;
    return TRUE;
}

// The base writes no file; it only marks the document as unchanged.
BOOL CDocument::OnSaveDocument(const std::string&)
{
    m_modified = false;
    return TRUE;
}

void CDocument::DeleteContents()
{
}

void CDocument::OnCloseDocument()
{
    // Closing the frames removes the views; the document goes with its last view when it deletes itself.
    const bool autoDelete = m_bAutoDelete;
    // Off during the loop: RemoveView closes an auto-deleting document when its last view leaves,
    // which would come back in here and delete the object under this loop.
    m_bAutoDelete = FALSE;
    // One frame may hold several views (splitter panes): its destruction takes them all, so the list is read
    // again after each.
    while (!m_views.empty()) {
        CView* v = m_views.front();
        if (CFrameWnd* f = v->GetParentFrame())
            f->DestroyWindow();
        else
            v->DestroyWindow();
        // Drops a view whose destruction did not take it off the list, or the loop would not end.
        // The pointer is only compared, as the view may be gone.
        if (!m_views.empty() && m_views.front() == v) m_views.erase(m_views.begin());
    }
    DeleteContents();
    m_bAutoDelete = autoDelete;
    // Callers must not touch the document after this call unless they know auto-delete is off.
    if (m_bAutoDelete) delete this;
}

// TRUE means the caller may go on. "No" leaves the modified flag set, and a failed save returns
// its FALSE, which stops the caller just as Cancel does.
BOOL CDocument::SaveModified()
{
    if (!m_modified) return TRUE;
    const std::string name = m_title.empty() ? std::string("Untitled") : m_title;
    switch (AfxMessageBox("Save changes to " + name + "?", MB_YESNOCANCEL)) {
    case IDCANCEL: return FALSE;
    case IDYES: return m_path.empty() ? FALSE : OnSaveDocument(m_path);
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Only the last frame of a document asks about its changes.
    int frames = 0;
    // Counts views that sit in other frames. Two panes of one splitter count as none when their
    // own frame closes, so the question is still asked.
    for (CView* v : m_views)
        if (v->GetParentFrame() != frame) ++frames;
    return frames > 0 ? TRUE : SaveModified();
}

// A null view or one already listed is ignored; list and back pointer change together.
void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
    // May delete the document, so nothing follows it, and the view's pointer is cleared
    // beforehand.
    if (m_views.empty() && m_bAutoDelete) OnCloseDocument();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_views.empty() ? nullptr : positionOf(0);
}

CView* CDocument::GetNextView(POSITION& pos) const
{
    return nextIn(m_views, pos);
}

// Walks a copy, because an OnUpdate may add or remove views. A null sender updates every view.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    std::vector<CView*> views = m_views;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint, hintObject);
}

void CDocument::SetTitle(const std::string& title)
{
    m_title = title;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

// The title becomes the file name alone, while the full path is kept for saving and for finding
// the open document.
void CDocument::SetPathName(const std::string& path, BOOL addToRecent)
{
    m_path = path;
    SetTitle(KVFileNameOf(path));
    if (addToRecent && AfxGetApp()) AfxGetApp()->AddToRecentFileList(path);
}

bool CDocument::OnCmdMsg(UINT id, int code, void* extra)
{
    if (CCmdTarget::OnCmdMsg(id, code, extra)) return true;
    return m_template && m_template->OnCmdMsg(id, code, extra);
}

// ----------------------------------------------------------------------------------------- templates

CDocTemplate::CDocTemplate(UINT resourceId, std::string docClass, std::string frameClass, std::string viewClass)
    : m_nIDResource(resourceId),
      m_docClass(std::move(docClass)),
      m_frameClass(std::move(frameClass)),
      m_viewClass(std::move(viewClass))
{
}

// Documents are not owned here: they are only unlinked, so that their destructors do not call a
// template that is gone.
CDocTemplate::~CDocTemplate()
{
    for (CDocument* d : m_docs) d->m_template = nullptr;
}

BOOL CDocTemplate::GetDocString(std::string& text, DocStringIndex index) const
{
    text.clear();
    std::string all;
    if (!KVLoadString(m_nIDResource, all)) return FALSE;
    std::size_t start = 0;
    // Skips one "\n" for each part before the wanted one. In "A\nB\nC", index 1 moves start to 2,
    // the next break is at 3, and the text is "B". Too few parts give FALSE, an empty part TRUE
    // with empty text. For the last part the length is huge and substr cuts it at the end.
    for (int i = 0; i < index; ++i) {
        start = all.find('\n', start);
        if (start == std::string::npos) return FALSE;
        ++start;
    }
    text = all.substr(start, all.find('\n', start) - start);
    return TRUE;
}

// The new document is linked to the template but has no view or frame yet.
CDocument* CDocTemplate::CreateNewDocument()
{
    auto* doc = dynamic_cast<CDocument*>(KVCreateObject(m_docClass));
    if (!doc) return nullptr;
    AddDocument(doc);
    return doc;
}

void CDocTemplate::AddDocument(CDocument* doc)
{
    if (!doc) return;
    m_docs.push_back(doc);
    doc->m_template = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc)
{
    auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (it != m_docs.end()) m_docs.erase(it);
    if (doc) doc->m_template = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const
{
    return m_docs.empty() ? nullptr : positionOf(0);
}

CDocument* CDocTemplate::GetNextDoc(POSITION& pos) const
{
    return nextIn(m_docs, pos);
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // A copy, since a closing document may delete itself and leave m_docs during the loop.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* d : docs) d->OnCloseDocument();
}

// ------------------------------------------------------------------------------- application documents

void CWinApp::AddDocTemplate(CDocTemplate* t)
{
    if (t) m_templates.push_back(t);
}

// Paths are compared as plain text, and documents without a path never match. A file that is not
// open goes to the first template registered, or gives null when there is none.
CDocument* CWinApp::OpenDocumentFile(const std::string& path)
{
    for (CDocTemplate* t : m_templates)
        for (CDocument* d : t->Documents())
            if (!d->GetPathName().empty() && d->GetPathName() == path) {
                // Already open: its first view's frame comes forward.
                if (!d->Views().empty())
                    if (CFrameWnd* f = d->Views().front()->GetParentFrame()) f->ActivateFrame();
                return d;
            }
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    for (CDocTemplate* t : m_templates) t->CloseAllDocuments(endSession);
}

// Stops at the first refusal; documents saved before it stay saved.
BOOL CWinApp::SaveAllModified()
{
    for (CDocTemplate* t : m_templates)
        for (CDocument* d : t->Documents())
            if (!d->SaveModified()) return FALSE;
    return TRUE;
}
