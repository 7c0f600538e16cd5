// Every dialog of the program and of the libraries it loads, built as it shows: the text of each static, button,
// check box, radio button and group box fits its control in the control's own font. A cut text hides what a
// control does ("Then b" for "Then by"), and a cut number reads as another number.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kv/ui/dialog_list.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) out.push_back(part);
    return out;
}

// The text as drawn: "&&" is an ampersand, a single "&" only underlines the next letter.
QString Shown(QString text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string Base(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.empty() ? "the program" : name;
}

struct Misfit {
    std::string where;
    int needed, width;
};

// Why a control's text does not fit, or nothing when it fits. needed and width are in pixels: the text with what
// the control draws beside it (the box of a check box, the frame of a button) against the control's width (for
// a wrapping static, the lines its height holds).
bool Fits(QWidget* w, int& needed, int& width)
{
    const QFontMetrics m(w->font());
    width = w->width();
    needed = 0;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull()) return true;
        needed = m.horizontalAdvance(text);
        if (needed <= width && !text.contains('\n')) return true;  // on one line
        if (!label->wordWrap()) return false;
        // A wrapping static: each word on a line of its own width at most, the lines within its height.
        const QRect wrapped = m.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        const int lines = (wrapped.height() + m.lineSpacing() / 2) / m.lineSpacing();
        const int room = std::max(1, (w->height() + m.lineSpacing() / 2) / m.lineSpacing());
        if (wrapped.width() > width) {
            needed = wrapped.width();
            return false;
        }
        if (lines <= room) return true;
        width = width * room;  // the width of the lines it has
        return false;
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        if (box->title().isEmpty()) return true;
        // The title stands inside the frame, a small indent from its corner.
        needed = m.horizontalAdvance(Shown(box->title())) + 2 * m.averageCharWidth();
        return needed <= width;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || button->text().isEmpty()) return true;
    const int text = m.horizontalAdvance(Shown(button->text()));
    const QStyle* style = w->style();
    if (qobject_cast<QCheckBox*>(w))
        needed = text + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    else if (qobject_cast<QRadioButton*>(w))
        needed = text + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                 style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    else
        needed = text + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    return needed <= width;
}

// Controls whose place and size the dialog's layout fixes to the unit, kept though the text is a little wider
// in this face: the library, the dialog and the control.
struct Kept {
    const char* library;
    int dialog, control;
};
const Kept kKept[] = {
    {"libzqimage.so", 7002, 7006},  // "Raster with Georeferenced File", 113 units wide
};

bool IsKept(const std::string& library, int dialog, int control)
{
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const Kept& k) {
        return library == k.library && dialog == k.dialog && control == k.control;
    });
}

}  // namespace

TEST(DialogTexts, EveryRegisteredDialogsTextsFitTheirControls)
{
    // The product libraries, loaded as the program and its plug-ins load them; the program's own dialogs are
    // linked into this test.
    for (const std::string& path : Split(KV_PRODUCT_FILES, '|'))
        ASSERT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr) << path << ": " << dlerror();

    const std::vector<KVRegisteredDialog> dialogs = KVRegisteredDialogs();
    std::set<std::string> libraries;
    for (const KVRegisteredDialog& d : dialogs) libraries.insert(Base(d.library));
    // The program and the libraries with the most dialogs are among them (a loading fault shows here, not as a
    // pass over nothing).
    for (const char* expected : {"dialog_texts_tests", "libKVSpreadSheet.so", "libLineOps.so", "libKVPlotter.so"})
        EXPECT_TRUE(libraries.count(expected)) << expected << " registered no dialog";

    std::vector<Misfit> misfits;
    std::size_t checked = 0;
    for (const KVRegisteredDialog& d : dialogs) {
        const std::unique_ptr<QWidget> built(KVBuildDialogControls(d.table));
        std::vector<QWidget*> controls;
        for (QObject* o : built->children())
            if (auto* w = qobject_cast<QWidget*>(o)) controls.push_back(w);
        const std::string dialog = Base(d.library) + " dialog " + std::to_string(d.table.id) + " \"" + d.table.caption +
                                   "\"";
        ASSERT_EQ(controls.size(), d.table.controls.size()) << dialog << ": one widget per row of its table";
        for (std::size_t i = 0; i < controls.size(); ++i) {
            int needed = 0, width = 0;
            ++checked;
            if (Fits(controls[i], needed, width)) continue;
            const KVControlTemplate& c = d.table.controls[i];
            if (IsKept(Base(d.library), d.table.id, c.id)) continue;
            misfits.push_back({dialog + ", control " + std::to_string(c.id) + " \"" + c.text + "\"", needed, width});
        }
    }
    EXPECT_GT(checked, 500u);
    std::ostringstream report;
    for (const Misfit& m : misfits)
        report << "\n  " << m.where << ": the text needs " << m.needed << " px, the control is " << m.width << " px";
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts do not fit their controls:" << report.str();
}
