/*
 * Keeps program settings in INI files through QSettings, and a list of recent files in such a
 * store. Each read or write opens its own QSettings on the store's path, builds a key from section
 * and entry, and converts between UTF-8 strings and QString. Writes and deletions end in synced,
 * which reports whether they succeeded. CRecentFileList works in memory, with added paths in
 * front, and touches the store only in ReadList and WriteList.
 */
#include "kv/sys/profile.h"

#include <QSettings>
#include <QString>

#include <cctype>
#include <cstdio>

#include "kv/sys/folders.h"

namespace {
QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string s(const QString& q)
{
    const QByteArray b = q.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
// The slash makes the section a QSettings group, so Window and Left are stored as Left under
// [Window] in the file.
QString key(const std::string& section, const std::string& entry)
{
    return q(section) + QLatin1Char('/') + q(entry);
}
bool synced(QSettings& settings)
{
    // setValue and remove act in memory first; sync forces the file to be written, so status is
    // read after it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
}  // namespace

CProfileStore CProfileStore::ForUser(const std::string& company, const std::string& program)
{
    std::string folder = KVConfigHome();
    if (!company.empty()) folder = KVJoinPath(folder, company);
    return CProfileStore(KVJoinPath(folder, program + ".ini"));
}

CProfileStore CProfileStore::ForMachine(const std::string& name)
{
    return CProfileStore(KVJoinPath(KVProgramFolder(), name + ".ini"));
}

bool CProfileStore::HasEntry(const std::string& section, const std::string& entry) const
{
    QSettings st(q(m_path), QSettings::IniFormat);
    return st.contains(key(section, entry));
}

std::string CProfileStore::GetProfileString(const std::string& section, const std::string& entry,
                                            const std::string& defaultValue) const
{
    QSettings st(q(m_path), QSettings::IniFormat);
    const QVariant v = st.value(key(section, entry));
    if (!v.isValid()) return defaultValue;
    // A text with commas reads back as a list; join it again.
    if (v.userType() == QMetaType::QStringList) return s(v.toStringList().join(QLatin1Char(',')));
    return s(v.toString());
}

bool CProfileStore::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    QSettings st(q(m_path), QSettings::IniFormat);
    st.setValue(key(section, entry), q(value));
    return synced(st);
}

int CProfileStore::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const
{
    QSettings st(q(m_path), QSettings::IniFormat);
    const QVariant v = st.value(key(section, entry));
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    // Decimal only, with blanks around it allowed: " 42 " gives 42, while 12abc, 0x10 or a number
    // too big for an int gives the default.
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

bool CProfileStore::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    QSettings st(q(m_path), QSettings::IniFormat);
    st.setValue(key(section, entry), QString::number(value));
    return synced(st);
}

bool CProfileStore::GetProfileBinary(const std::string& section, const std::string& entry,
                                     std::vector<std::uint8_t>& bytes) const
{
    QSettings st(q(m_path), QSettings::IniFormat);
    const QVariant v = st.value(key(section, entry));
    if (!v.isValid()) return false;
    const QByteArray hex = v.toString().toLatin1();
    // fromHex skips characters it does not know, so damaged text has to be caught before it. On
    // failure bytes is left as it was; 0AFF gives the two bytes 0x0A and 0xFF.
    if (hex.size() % 2) return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const QByteArray raw = QByteArray::fromHex(hex);
    bytes.assign(raw.begin(), raw.end());
    return true;
}

bool CProfileStore::WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                                       std::size_t size)
{
    QSettings st(q(m_path), QSettings::IniFormat);
    const QByteArray raw(static_cast<const char*>(data), static_cast<qsizetype>(size));
    st.setValue(key(section, entry), QString::fromLatin1(raw.toHex().toUpper()));
    return synced(st);
}

bool CProfileStore::DeleteEntry(const std::string& section, const std::string& entry)
{
    QSettings st(q(m_path), QSettings::IniFormat);
    st.remove(key(section, entry));
    return synced(st);
}

bool CProfileStore::DeleteSection(const std::string& section)
{
    QSettings st(q(m_path), QSettings::IniFormat);
    // Given a group name, QSettings removes the entries under it too.
    st.remove(q(section));
    return synced(st);
}

// ----------------------------------------------------------------------------------- CRecentFileList

CRecentFileList::CRecentFileList(std::string section, int size, std::string entryFormat)
    : m_section(std::move(section)), m_format(std::move(entryFormat)), m_size(size < 0 ? 0 : size)
{
}

std::string CRecentFileList::operator[](int index) const
{
    return index >= 0 && index < Count() ? m_files[static_cast<std::size_t>(index)] : std::string();
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty() || m_size == 0) return;
    // A path already listed is taken out and put back in front. With a size of 3, adding b to a,
    // b, c gives b, a, c, and adding d then gives d, b, a. Paths are compared exactly, case
    // included.
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (*it == path) {
            m_files.erase(it);
            break;
        }
    }
    m_files.insert(m_files.begin(), path);
    if (Count() > m_size) m_files.resize(static_cast<std::size_t>(m_size));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < Count()) m_files.erase(m_files.begin() + index);
}

static std::string entryName(const std::string& format, int n)
{
    char buf[128];
    // The format needs one int conversion: File%d with 2 gives File2. Longer results are cut to
    // 127 characters.
    std::snprintf(buf, sizeof buf, format.c_str(), n);
    return buf;
}

void CRecentFileList::ReadList(const CProfileStore& store)
{
    m_files.clear();
    for (int i = 0; i < m_size; ++i) {
        std::string p = store.GetProfileString(m_section, entryName(m_format, i + 1));
        // Missing or empty slots are skipped and the rest close up, so slots 1 and 3 become
        // indexes 0 and 1.
        if (!p.empty()) m_files.push_back(p);
    }
}

bool CRecentFileList::WriteList(CProfileStore& store) const
{
    // Clearing the section first removes entries left over from a longer list.
    bool ok = store.DeleteSection(m_section);
    // The write stands before the && so that one failure does not stop the later ones.
    for (int i = 0; i < Count(); ++i)
        ok = store.WriteProfileString(m_section, entryName(m_format, i + 1), m_files[static_cast<std::size_t>(i)]) &&
             ok;
    return ok;
}
