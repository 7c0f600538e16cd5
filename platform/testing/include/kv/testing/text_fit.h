#pragma once
// Whether the texts of a dialog fit the controls that show them, in each control's own font: the statics, push
// buttons, check boxes, radio buttons and group boxes; the edits (a number shown whole, any other text shown from
// its start); the combo boxes' entries (the widest reported); the headers of list views and grids and the cells of
// their first rows (the widest cut cell of a column reported). A cut text hides what a control does ("Then b" for "Then
// by"), and a cut number reads as another number.
#include <string>
#include <vector>

class CWnd;
class QWidget;
struct KVDialogTemplate;

namespace kvtest {

struct TextMisfit {
    int control = 0;  // the control's id
    std::string kind;  // "static", "button", "check box", "radio button", "group box", "edit", "combo box",
                       // "list header", "list cell", "grid header", "grid cell"
    std::string text;  // the text as the control holds it (the column's title, the cell's text)
    int needed = 0;  // pixels the text needs with what the control draws beside it
    int width = 0;  // pixels the control gives it
    std::string why;  // what the user sees: "cut", "a number cut", "shown from its end", ...
};

// The misfits among the controls of a built dialog: every widget under `dialog` that the layer made for a
// control (a row of a table or a control created in code), as it stands now. Pass the dialog once it shows its
// first values (in a modal run, from the responder's body; a modeless one after Create) to check the edits,
// combo boxes and lists too; a dialog built from its table alone (KVBuildDialogControls) checks its fixed texts.
// Controls hidden now are checked as well (a page or a mode may show them); a disabled one too.
std::vector<TextMisfit> TextMisfits(QWidget* dialog);
std::vector<TextMisfit> TextMisfits(CWnd* dialog);

// The controls of a table, built as a dialog builds them (its font, its dialog units), with their fixed texts.
std::vector<TextMisfit> TemplateTextMisfits(const KVDialogTemplate& table);

// One line per misfit, each starting with `dialog` (a name for the dialog in the report), for a test's message.
std::string DescribeMisfits(const std::string& dialog, const std::vector<TextMisfit>& misfits);
// Both at once: the misfits of a built dialog as DescribeMisfits reports them, empty when every text fits.
std::string TextMisfitReport(CWnd* dialog, const std::string& name);

}  // namespace kvtest
