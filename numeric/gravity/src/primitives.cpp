// The forward-model toolkit's primitives (two triangles joined corner to corner): their measures and
// zero-volume test, and the primitive files, read, checked, cleaned and written through a file beside them.
#include "primitives.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "kv/gravity/grav_reduce.h"
#include "kv/sys/atomic_file.h"

namespace kvgrav {

// Entry k + 3c goes to t[k][c], so m[5] is the y of the third corner (k = 2, c = 1). StoreColumns
// uses the same index, and the two must change together.
Triangle LoadColumns(const double* m)
{
    Triangle t;
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) t[k][c] = m[k + 3 * c];
    return t;
}

void StoreColumns(const Triangle& t, double* m)
{
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) m[k + 3 * c] = t[k][c];
}

// Takes half of |u||v|sin from the cosine at corner a. Legs 3 and 4 at a right angle give cs = 0
// and area 6. An edge from a that counts as zero length gives exactly 0, which TetraVolume tests
// for.
double TriangleArea(const Vec3& a, const Vec3& b, const Vec3& c, double tol)
{
    const Vec3 u = Sub(b, a), v = Sub(c, a);
    const double lu = Length(u), lv = Length(v);
    if (EqualNew(lu, 0.0, tol) || EqualNew(lv, 0.0, tol)) return 0;
    const double cs = Dot(u, v) / (lu * lv);
    const double s2 = 1 - cs * cs;
    // Rounding can push the cosine of nearly parallel edges past 1 and make s2 negative. The
    // negated comparison also turns a NaN into 0, so the square root below never sees either.
    if (!(s2 >= 0)) return 0;
    return std::sqrt(s2) * lu * lv / 2;
}

// The neighbours wrap around the polygon: corner 0 uses corners 1 and n - 1. The 1 returned for a
// zero-length edge lies above the limit in TriPrismZero, so such a corner counts as a sliver
// there.
double CornerCos(const Vec3* p, int n, int k, double tol)
{
    const Vec3 u = Sub(p[(k + 1) % n], p[k]);
    const Vec3 v = Sub(p[(k + n - 1) % n], p[k]);
    const double lu = Length(u), lv = Length(v);
    if (EqualNew(lu, 0.0, tol) || EqualNew(lv, 0.0, tol)) return 1;
    return Dot(u, v) / (lu * lv);
}

double TetraVolume(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double tol)
{
    const double area = TriangleArea(a, b, c, tol);
    // A base without area has no usable normal, so this return must stay ahead of UNIT_NORMAL.
    if (area == 0) return 0;
    const Vec3 n = UNIT_NORMAL(a, b, c, tol);
    // Base area times the height of d over the base plane, divided by 3. The absolute value makes
    // the result independent of the corner order, so tetrahedra of either orientation add up in
    // PrismVolume.
    return area * std::fabs(Dot(Sub(d, a), n)) / 3;
}

// Cuts the prism along the diagonals t1-q0, t2-q0 and t2-q1. The three pieces share these
// diagonals and fill the prism without overlap only if q[k] is the partner of t[k], which is why
// the bottom is re-paired first. When the first two corners of either end coincide, the stored
// order is kept.
void PrismTetras(const Triangle& t, const Triangle& b, double tol, Tetra out[3])
{
    Triangle q = b;
    if (!EQUAL_POINT(t[0], t[1], tol) && !EQUAL_POINT(b[0], b[1], tol)) {
        // Ends that cannot be paired are measured with the bottom as stored.
        Triangle p;
        if (MATCH_TRIANGLES(t, b, p, tol)) q = p;
    }
    out[0] = {{t[0], t[1], t[2], q[0]}};
    out[1] = {{q[0], q[1], q[2], t[2]}};
    out[2] = {{t[1], t[2], q[0], q[1]}};
}

double PrismVolume(const Triangle& t, const Triangle& b, double tol)
{
    Tetra tets[3];
    PrismTetras(t, b, tol, tets);
    double v = 0;
    // Pieces are unsigned, so none can cancel another, and a piece with a flat base adds 0. A
    // wedge or tetrahedron stored with repeated corners therefore needs no case of its own.
    for (const Tetra& x : tets) v += TetraVolume(x.v[0], x.v[1], x.v[2], x.v[3], tol);
    return v;
}

Vec3 PrimCentroid(const Triangle& t, const Triangle& b, double tol)
{
    Vec3 kept[6];
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        const Vec3& p = i < 3 ? t[i] : b[i - 3];
        bool seen = false;
        // Repeated corners count once, otherwise they would pull the mean towards themselves. The
        // first corner is always kept, so n is at least 1 at the division below.
        for (int j = 0; j < n && !seen; ++j) seen = EQUAL_POINT(p, kept[j], tol);
        if (!seen) kept[n++] = p;
    }
    Vec3 c = {0, 0, 0};
    for (int j = 0; j < n; ++j)
        for (int a = 0; a < 3; ++a) c[a] += kept[j][a];
    for (double& x : c) x /= n;
    return c;
}

Vec3 PrismMassCentre(const Triangle& t, const Triangle& b, double tol)
{
    Tetra tets[3];
    PrismTetras(t, b, tol, tets);
    Vec3 sum = {0, 0, 0};
    double volume = 0;
    for (const Tetra& x : tets) {
        const double v = TetraVolume(x.v[0], x.v[1], x.v[2], x.v[3], tol);
        // A tetrahedron's centroid is the mean of its four corners, and its volume is the weight.
        // The division by the total volume follows after the loop.
        for (int a = 0; a < 3; ++a) sum[a] += v * (x.v[0][a] + x.v[1][a] + x.v[2][a] + x.v[3][a]) / 4;
        volume += v;
    }
    // A flat primitive would divide by zero here. The negated test also sends a NaN volume to the
    // corner mean.
    if (!(volume > 0)) return PrimCentroid(t, b, tol);
    for (double& x : sum) x /= volume;
    return sum;
}

// Edges are taken in groups of three for each k: one side of T, the same side of B and the joining
// edge. Corners are paired as stored, without the re-pairing of PrismTetras.
EdgeStats EdgeStatsOf(const Triangle& t, const Triangle& b)
{
    EdgeStats s;
    s.emin = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        double len[3] = {Length(Sub(t[k], t[k1])), Length(Sub(b[k], b[k1])), Length(Sub(b[k], t[k]))};
        const double m = std::max({len[0], len[1], len[2]});
        // An edge of no length is replaced by the longest of its group, so repeated corners don't
        // drag emin to 0: lengths 0, 2, 3 become 3, 2, 3 with minimum 2. Only a group of three
        // zero edges leaves emin at 0, which ZERO_CHECK handles separately.
        for (double& l : len)
            if (l == 0) l = m;
        s.emin = std::min(s.emin, std::min({len[0], len[1], len[2]}));
        s.emax = std::max(s.emax, m);
    }
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) s.cmax = std::max({s.cmax, std::fabs(t[k][c]), std::fabs(b[k][c])});
    return s;
}

bool TriPrismZero(const Triangle& t, const Triangle& b, double tol)
{
    const Vec3 &p1 = t[0], &p2 = t[1], &p3 = t[2], &q1 = b[0], &q2 = b[1], &q3 = b[2];
    // Two ends that are both straight segments settle the answer before the plane tests.
    if (COLLINEAR_CHECK(p1, p2, p3, tol) && COLLINEAR_CHECK(q1, q2, q3, tol)) return true;
    bool zero = false;
    if (EQUAL_POINT(p1, p2, tol)) {
        zero = COPLANAR_CHECK(p3, q1, q2, q3, tol);
    } else if (EQUAL_POINT(q1, q2, tol)) {
        zero = COPLANAR_CHECK(q3, p1, p2, p3, tol);
    } else {
        // Both ends have distinct first corners here, so the primitive is flat only if all three
        // corners of B lie in the plane of T.
        zero = COPLANAR_CHECK(p1, p2, p3, q1, tol) && COPLANAR_CHECK(p1, p2, p3, q2, tol) &&
               COPLANAR_CHECK(p1, p2, p3, q3, tol);
        // A sliver: an inner angle within 0.1 degree of 0 or 180 degrees.
        const double limit = std::cos(0.1 * kDegToRad);
        auto sliver = [&](const Triangle& tri) {
            for (int k = 0; k < 3; ++k)
                if (std::fabs(CornerCos(tri.data(), 3, k, tol)) > limit) return true;
            return false;
        };
        // Both ends must be slivers. A thin end facing a full triangle can still enclose volume.
        if (sliver(t) && sliver(b)) zero = true;
    }
    // Last check for either of the cases above: two ends whose areas both vanish within the
    // tolerance enclose nothing, even if the plane tests did not say so.
    if (!zero && EqualNew(TriangleArea(p1, p2, p3, tol), 0.0, tol) && EqualNew(TriangleArea(q1, q2, q3, tol), 0.0, tol))
        zero = true;
    return zero;
}

std::string FieldName(const char* field)
{
    // A null field becomes an empty name, which ReadPrimitiveFile refuses without opening and
    // DELETEFILE passes over.
    if (!field) return {};
    std::size_t n = 0;
    while (n < 256 && field[n] != '\0') ++n;
    while (n > 0 && field[n - 1] == ' ') --n;
    return std::string(field, n);
}

namespace {

// Bounds the memory one line can take, so a file without line breaks fails at 65536 characters
// instead of being loaded whole.
constexpr std::size_t kMaxLine = 1 << 16;

class LineSource {
public:
    explicit LineSource(std::FILE* f) : m_file(f) { }
    // 1: a line; 0: end of file; -1: a line longer than any record or a read error.
    int Next(std::string& line)
    {
        line.clear();
        int c = 0;
        // Tells an empty line, which is returned as a line, from the end of the file. A last line
        // without a line break is returned too.
        bool any = false;
        // The unlocked read skips the stream lock, so the FILE must not be shared with another
        // thread while it is read.
        while ((c = getc_unlocked(m_file)) != EOF) {
            // Counted at the first character read, so Number() names the line last returned or
            // refused and does not move on at the end of the file.
            if (!any) ++m_number;
            any = true;
            if (c == '\n') break;
            if (line.size() >= kMaxLine) return -1;
            line.push_back(static_cast<char>(c));
        }
        if (!any) return std::ferror(m_file) ? -1 : 0;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return 1;
    }
    long long Number() const { return m_number; }

private:
    std::FILE* m_file;
    long long m_number = 0;
};

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f' || c == '\v';
}

// Splits a record into its numbers' texts.
std::vector<std::string_view> Tokens(const std::string& line)
{
    // The views point into the caller's line and hold only until that string is changed, so they
    // must be used up before the next call of Next. Runs of separators count as one: "1,, 2" gives
    // two tokens.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        std::size_t j = i;
        while (j < line.size() && !IsSeparator(line[j])) ++j;
        if (j > i) out.emplace_back(line.data() + i, j - i);
        i = j;
    }
    return out;
}

template <typename T>
bool ParseNumber(std::string_view s, T& value)
{
    // std::from_chars does not accept a leading plus, so it is removed here. The second test keeps
    // "+-5" from passing as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(s.data(), end, value, std::chars_format::general);
    else
        r = std::from_chars(s.data(), end, value);
    // The whole token must be used up, so "12abc" is refused rather than read as 12. An
    // out-of-range number is refused as well.
    if (r.ec != std::errc() || r.ptr != end) return false;
    // std::from_chars accepts "inf" and "nan" for floating types; as coordinates they would spread
    // through every measure.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return false;
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ReadPrimitiveFile(const std::string& path, std::vector<Primitive>& out)
{
    out.clear();
    struct stat st { };
    std::unique_ptr<std::FILE, FileCloser> file;
    // Only a regular file is opened. A folder is turned away here, and a pipe can't block the
    // open.
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) {
        Say("Cannot open primitive file " + path);
        return false;
    }
    LineSource lines(file.get());
    std::string line;
    long long count = -1;
    if (lines.Next(line) == 1) {
        const auto tokens = Tokens(line);
        // Only the first token counts, so the text WritePrimitiveFile puts after the number is
        // ignored. The upper limit lets the number of primitives fit the int that
        // FILEPOLYZEROFORMAT_BACK returns.
        if (tokens.empty() || !ParseNumber(tokens[0], count) || count < 0 || count > std::numeric_limits<int>::max())
            count = -1;
    }
    if (count < 0) {
        Say("Primitive file " + path + ": no primitive count on its first line");
        return false;
    }

    // Each corner takes the first three numbers from the next records (blank records are passed over); the
    // rest of its last record is ignored.
    auto corner = [&](Vec3& v) -> int {
        int have = 0;
        while (have < 3) {
            const int r = lines.Next(line);
            if (r <= 0) return r == 0 ? 0 : -1;
            for (std::string_view tok : Tokens(line)) {
                // Parsing stops at the third number, so trailing text is harmless after it but an
                // error before it. A corner may span records: "1 2" followed by "3 x" gives 1, 2,
                // 3.
                if (!ParseNumber(tok, v[have])) return -1;
                if (++have == 3) break;
            }
        }
        return 1;
    };
    for (long long i = 0; i < count; ++i) {
        Primitive p;
        for (int k = 0; k < 6; ++k) {
            const int r = corner(k < 3 ? p.t[k] : p.b[k - 3]);
            if (r == 0) {
                Say("Primitive file " + path + " is cut short: " + std::to_string(count) + " primitives expected, " +
                    std::to_string(i) + " complete");
                // Emptied on failure, so a caller never holds part of a model.
                out.clear();
                return false;
            }
            if (r < 0) {
                Say("Primitive file " + path + ": line " + std::to_string(lines.Number()) +
                    " is not a corner of three numbers");
                out.clear();
                return false;
            }
        }
        // The list grows with the corners really read. Reserving by the count in the file would
        // let a wrong first line ask for a huge block.
        out.push_back(p);
    }
    return true;
}

namespace {

// Writes bytes into a fresh file beside the target and renames it over the target once all of it is on disk.
bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    return kvsys::WriteFileAtomically(path, bytes);
}

void AppendFloat(std::string& s, double v)
{
    char buf[32];
    // Without a format, std::to_chars writes the shortest text that reads back as the same float,
    // independent of the locale. Such a text fits well within 32 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    s.append(buf, r.ptr);
}

}  // namespace

bool WritePrimitiveFile(const std::string& path, const std::vector<Primitive>& prims)
{
    std::string text = std::to_string(prims.size()) + " # number of primitives\n";
    // Forty characters per corner line is an estimate that avoids repeated growth; the string
    // still grows if it is too small.
    text.reserve(text.size() + prims.size() * 6 * 40);
    for (const Primitive& p : prims)
        for (int k = 0; k < 6; ++k) {
            const Vec3& v = k < 3 ? p.t[k] : p.b[k - 3];
            for (int c = 0; c < 3; ++c) {
                if (c) text.push_back(' ');
                AppendFloat(text, v[c]);
            }
            text.push_back('\n');
        }
    if (ReplaceFile(path, text)) return true;
    Say("Cannot write primitive file " + path);
    return false;
}

}  // namespace kvgrav

using namespace kvgrav;

extern "C" {

int EQUAL_NEW(double& a, double& b, double& tol)
{
    return EqualNew(a, b, tol) ? 1 : 0;
}

void ROT_VEC(double* v, double* R, double* w)
{
    // The result is collected first, so w may be the same array as v. R is stored by columns: R[3]
    // is row 0, column 1.
    double out[3];
    for (int i = 0; i < 3; ++i) out[i] = R[i] * v[0] + R[i + 3] * v[1] + R[i + 6] * v[2];
    for (int i = 0; i < 3; ++i) w[i] = out[i];
}

void TRANP(double* A, double* B)
{
    // The copy lets B be the same array as A; transposing in place would overwrite entries still
    // to be read.
    double out[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i + 3 * j] = A[j + 3 * i];
    for (int i = 0; i < 9; ++i) B[i] = out[i];
}

// Fills x with the midpoints of n equal cells of [a, b]: a = 0, b = 10, n = 5 gives h = 2 and 1,
// 3, 5, 7, 9. An empty, reversed or NaN interval sets err to 1. With n at 0 or below, x is left
// untouched and err stays 0.
void POINT_FIXNUM(double& a, double& b, double* x, int& n, int& err, double& tol)
{
    err = 0;
    if (!(a < b)) {
        err = 1;
        return;
    }
    if (n <= 0) return;
    const double h = (b - a) / n;
    for (int i = 1; i <= n; ++i) {
        double v = a + (2 * i - 1) * h / 2;
        // Clears the rounding residue at a midpoint that should be 0, as in the middle of an
        // interval symmetric about 0.
        if (std::fabs(v) <= tol) v = 0;
        x[i - 1] = v;
    }
}

void DELETEFILE(char* name, int& /*length*/)
{
    // Only a file is removed (never a folder); a file that does not exist is no error.
    const std::string path = FieldName(name);
    if (!path.empty()) ::unlink(path.c_str());
}

double VOL_FILEPOLY(char* name, int& /*length*/, double& tol)
{
    // A failed allocation is reported as -1 instead of leaving the C interface as an exception. A
    // real sum is never negative, so -1 can't be mistaken for a volume; a file with a count of 0
    // gives 0.
    try {
        std::vector<Primitive> prims;
        if (!ReadPrimitiveFile(FieldName(name), prims)) return -1;
        double v = 0;
        for (const Primitive& p : prims) v += PrismVolume(p.t, p.b, tol);
        return v;
    } catch (const std::bad_alloc&) {
        Say(kAllocationError);
        return -1;
    }
}

void ZERO_CHECK(char* name, int& /*length*/, int& n, double& volumeTol, double& zeroTol)
{
    try {
        std::vector<Primitive> prims;
        if (!ReadPrimitiveFile(FieldName(name), prims)) {
            volumeTol = -1;
            return;
        }
        // With n = 0 or an empty file, the caller's zeroTol is kept and only clamped below.
        if (n != 0 && !prims.empty()) {
            double m = std::numeric_limits<double>::infinity();
            for (const Primitive& p : prims) {
                const EdgeStats s = EdgeStatsOf(p.t, p.b);
                // The smaller of shortest edge to largest coordinate and the squared edge ratio.
                // For emin 1, emax 10, cmax 1000 that is min(0.001, 0.01) = 0.001, and n = 1000
                // then gives zeroTol 1e-7. A positive emin implies positive cmax and emax, so
                // neither division is by zero.
                const double r = s.emin > 0 ? std::min(s.emin / s.cmax, (s.emin / s.emax) * (s.emin / s.emax)) : 0.0;
                m = std::min(m, r);
            }
            zeroTol = m / n / 10;
        }
        const double lo = Widen(1e-12f), hi = Widen(1e-6f);
        // Written as a negation so that a NaN also becomes the lower limit, as does the negative
        // value from a negative n.
        if (!(zeroTol >= lo)) zeroTol = lo;
        if (zeroTol > hi) zeroTol = hi;
        volumeTol = Widen(0.01f);
    } catch (const std::bad_alloc&) {
        Say(kAllocationError);
        volumeTol = -1;
    }
}

void TRIPRISMZEROCHECK(double* T, double* B, char* flag, int& /*flagLength*/, double& tol)
{
    // Only the first character of the flag field is set; the rest keeps its content.
    flag[0] = TriPrismZero(LoadColumns(T), LoadColumns(B), tol) ? 'Y' : 'N';
}

void FILEPOLYZEROFORMAT_BACK(char* name, int& /*length*/, int& count, double& tol)
{
    try {
        const std::string path = FieldName(name);
        std::vector<Primitive> prims;
        if (!ReadPrimitiveFile(path, prims)) {
            count = -1;
            return;
        }
        std::vector<Primitive> kept;
        for (const Primitive& p : prims)
            if (!TriPrismZero(p.t, p.b, tol)) kept.push_back(p);
        // The file is rewritten even when nothing was dropped, which rounds its coordinates to
        // single precision. The zero test above ran on the values as read, before that rounding.
        count = WritePrimitiveFile(path, kept) ? static_cast<int>(kept.size()) : -1;
    } catch (const std::bad_alloc&) {
        Say(kAllocationError);
        count = -1;
    }
}

}  // extern "C"
