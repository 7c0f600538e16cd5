#pragma once
// The settings of an ASCII column import, without windows: the analysis of the preview lines (header rows,
// columns, preview rows, detected kinds), the format choices the user makes per column, the rows to skip, the
// line-label column and the column labels. The settings dialog drives it; tests and the fuzz target run it alone.
#include <string>
#include <string_view>
#include <vector>

#include "kv/exchange/import_channel.h"

namespace kvx {

// Format choices as the dialog's radio group numbers them.
enum FormatChoice : int {
    FC_TEXT = 0,
    FC_SINGLE = 1,
    FC_DOUBLE = 2,
    FC_SHORT = 3,
    FC_LONG = 4,
    FC_DATE = 5,
    FC_TIME = 6,
    FC_GEOGRAPHIC = 7,
    FC_SKIP = 8,
};

// Header delimiter codes.
enum DelimiterCode : int { DL_TAB = 0, DL_BLANK = 1, DL_SEMICOLON = 2, DL_OTHER = 3, DL_COMMA = 4 };

class CAsciiImportSettings {
public:
    // Inputs.
    int csv = 0;
    int cg5 = 0;
    int seaSpyMode = -1;
    std::string defaultLabels;
    std::vector<ImportChannel>* channels = nullptr;
    const std::vector<std::string>* previewLines = nullptr;

    // State.
    std::vector<std::string> headerLines;
    int rowsToSkip = 0;
    int columnCount = 0;
    // The tokens of each preview row after the skipped ones, quotes stripped: views into previewLines, which must
    // stay as they are while the rows are used (a line may be as long as the file; it is held once).
    std::vector<std::vector<std::string_view>> previewRows;
    std::vector<std::string> labels;
    std::vector<int> kinds;
    std::vector<int> delimiters;
    char otherDelimiter = ' ';
    int lineLabelColumn = -1;
    int modified = 0;

    // The analysis: header lines and rows to skip, the column count, the preview rows, the labels "Ch%d" and
    // the detection of the kinds (which rebuilds the channel table).
    void Analyse();
    // Applies the stored kind of every column to its entry.
    void ApplyKinds();
    static void ApplyKind(ImportChannel& entry, int kind);
    static ImportChannel DefaultEntry(const std::string& label);

    // The format choice that shows an entry's settings.
    int ChoiceOf(int column) const;
    // The user's format choices on one column (each sets the modified flag). Date and time return the index of
    // the template they selected, -1 when none matched (the template is then kept).
    void ChooseText(int column);
    void SetTextWidth(int column, int width);
    void ChooseFloat(int column, bool doublePrecision);
    void ChooseShort(int column);
    void ChooseLong(int column);
    void ChooseSkip(int column);
    int ChooseDate(int column);
    int ChooseTime(int column);
    void ChooseGeographic(int column);
    void SetTemplate(int column, int templateNumber);
    // Checked: the column becomes the line-label column and is skipped; cleared: no line-label column.
    void SetLineLabel(int column, bool on);

    // A new number of rows to skip; the preview, labels and kinds follow (format choices made before go).
    void ChangeRowsToSkip(int rows);
    // Labels from a header line; false (nothing changed) when its tokens do not match the columns.
    bool LabelsFromHeader(const std::string& header);
    void ApplyLabels();
    // The separators of a header line: a line feed, then one character per delimiter code in the list's order.
    std::string HeaderDelimiterText() const;
    // The delimiters as the dialog sets them: comma, tab, semicolon, blank, other, each when checked.
    void SetDelimiters(bool tab, bool blank, bool semicolon, bool other, char otherChar, bool comma);

    // The templates the dialog lists.
    static const std::vector<std::string>& DateTemplates();
    static const std::vector<std::string>& TimeTemplates();

private:
    bool valid(int column) const;
    void splitPreview();
    void makeLabels();
    void detect();
    std::vector<std::string_view> tokensOf(std::string_view line) const;
    // The column's token of each preview row that has one.
    std::vector<std::string_view> columnTokens(int column) const;
};

}  // namespace kvx
