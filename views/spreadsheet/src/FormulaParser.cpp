// The formula parser: a recursive-descent interpreter over the characters of the formula, and the same grammar
// run once without values to compile the formula into a program for blocks of rows.
#include "FormulaParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

#include "kv/prompt.h"

namespace {

// The index of a name is its KVF_ value, because primary passes the index that matchAt finds
// straight to KVFormulaApply. Order also matters for names that begin with another name: SINH must
// stand before SIN, or "SINH(1)" would be read as SIN followed by a stray "H".
const char* const kFunctionNames[] = {"",       "ABS", "SQRT", "SINH", "COSH",   "TANH",   "ARCTAN",
                                      "LN",     "LOG", "EXP",  "SIN",  "COS",    "TAN",    "ARCSIN",
                                      "ARCCOS", "INT", "RAD",  "DEG",  "ARSINH", "ARCOSH", "ARTANH"};

// The factors of the degree mode (pi taken as 3.14159265358979) and of RAD and DEG, as written.
constexpr double kDegreeIn = 0.017453292519943278;
constexpr double kDegreeOut = 57.29577951308239;
// kRad and kDeg differ from kDegreeIn and kDegreeOut in their last digits. Merging the pairs would
// change the last bits of computed results.
constexpr double kRad = 0.017453292519943295;
constexpr double kDeg = 57.29577951308232;

bool isLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}
// Takes an int so that m_token can be passed directly; its end marker -1 is simply not a digit.
bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

std::string upperCased(std::string text)
{
    // Converts only a to z and leaves other bytes alone, so the result has the same length and
    // does not depend on the locale.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string trimmed(const std::string& text)
{
    const char* const blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The decimal value of the longest leading part of a text that reads as a decimal number (digits with at most
// one "."); 0 when there are no digits in it.
double leadingDecimal(const std::string& text)
{
    std::size_t end = 0, digits = 0;
    while (end < text.size() && isDigit(text[end])) ++end, ++digits;
    // Only the first point is accepted: "1.2.3" stops before the second one and gives 1.2. A lone
    // "." has no digits and gives 0.
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) ++end, ++digits;
    }
    if (digits == 0) return 0.0;
    double value = 0.0;
    std::from_chars(text.data(), text.data() + end, value, std::chars_format::fixed);
    return value;
}

// Whether an exponent equals its truncation to a signed 32-bit integer; one outside that range does not (the
// conversion gives the least integer for it).
bool wholeExponent(double e)
{
    // The range is tested before the cast because converting a double that does not fit is
    // undefined behaviour. The negated form also turns away NaN, for which both comparisons are
    // false.
    if (!(e >= -2147483648.0 && e < 2147483648.0)) return false;
    return e == static_cast<double>(static_cast<std::int32_t>(e));
}

std::string positionText(std::size_t p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Error in Position %zu found", p);
    return buffer;
}

}  // namespace

bool KVFormulaApply(int function, double x, int radians, double& value)
{
    // Every failing return relies on this line to hand the argument back. Since x is a copy, a
    // caller may pass the same variable as input and output, as Evaluate does.
    value = x;
    switch (function) {
    case KVF_ABS: value = std::fabs(x); return true;
    case KVF_SQRT:
        if (x < 0) return false;
        value = std::sqrt(x);
        return true;
    case KVF_SINH: value = std::sinh(x); return true;
    case KVF_COSH: value = std::cosh(x); return true;
    case KVF_TANH: value = std::tanh(x); return true;
    case KVF_ARCTAN:
        value = std::atan(x);
        if (!radians) value = value * kDegreeOut;
        return true;
    case KVF_LN:
        if (x < 0) return false;
        value = std::log(x);
        return true;
    case KVF_LOG:
        if (x < 0) return false;
        value = std::log10(x);
        return true;
    case KVF_EXP:
        if (x > 41) return false;
        value = std::exp(x);
        return true;
    // The mode scales the argument here and the result of the ARC functions below. The hyperbolic
    // functions, RAD and DEG ignore it.
    case KVF_SIN: value = std::sin(radians ? x : x * kDegreeIn); return true;
    case KVF_COS: value = std::cos(radians ? x : x * kDegreeIn); return true;
    case KVF_TAN: value = std::tan(radians ? x : x * kDegreeIn); return true;
    case KVF_ARCSIN:
    case KVF_ARCCOS:
        if (std::fabs(x) > 1) return false;
        value = function == KVF_ARCSIN ? std::asin(x) : std::acos(x);
        if (!radians) value = value * kDegreeOut;
        return true;
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2. The lower bound lies one below the
    // least integer because -2147483648.5 still truncates to a value that fits.
    case KVF_INT:
        // Through a signed 32-bit integer; an argument whose truncation does not fit gives no number.
        value = x > -2147483649.0 && x < 2147483648.0 ? static_cast<double>(static_cast<std::int32_t>(x))
                                                      : std::nan("");
        return true;
    case KVF_RAD: value = x * kRad; return true;
    case KVF_DEG: value = x * kDeg; return true;
    case KVF_ARSINH: value = std::log(x + std::sqrt(x * x + 1)); return true;
    case KVF_ARCOSH:
        if (std::fabs(x) < 1) return false;
        value = std::log(x + std::sqrt(x * x - 1));
        return true;
    case KVF_ARTANH:
        if (std::fabs(x) > 1) return false;
        value = 0.5 * std::log((1 + x) / (1 - x));
        return true;
    default: return true;
    }
}

bool KVFormulaRaise(double base, double exponent, double& value)
{
    // Base -2 with exponent 3 gives -8, while exponent 0.5 or 1 returns false and leaves -2. As
    // the base is passed by value, power and Evaluate can let the result overwrite it.
    if (base > 0 || (std::fabs(exponent) > 1 && wholeExponent(exponent))) {
        value = std::pow(base, exponent);
        return true;
    }
    value = base;
    return false;
}

// ------------------------------------------------------------------------------------------------ the compiler

// While a parser runs with a compiler attached, the grammar emits the program instead of computing: every value
// is a stand-in, and only the failures of the text itself are recorded.
class KVFormulaCompiler {
public:
    explicit KVFormulaCompiler(KVFormulaProgram& program) : m_program(program) { }
    void Emit(KVFormulaProgram::Op op, int argument = 0, double constant = 0.0)
    {
        // m_held follows the stack that Evaluate will need: a constant or variable adds a value, a
        // negation or function replaces the top one, and a binary operation turns two into one.
        // For A+B*C the three variables raise it to 3, which becomes the depth, then Multiply and
        // Add bring it down to 1.
        m_program.code.push_back({op, argument, constant});
        if (op == KVFormulaProgram::Constant || op == KVFormulaProgram::Variable) {
            m_program.depth = std::max(m_program.depth, ++m_held);
        } else if (op != KVFormulaProgram::Negate && op != KVFormulaProgram::Function) {
            --m_held;
        }
    }

private:
    KVFormulaProgram& m_program;
    int m_held = 0;
};

namespace {
// Being per thread, a compilation does not disturb calculations on other threads. On its own
// thread every parser emits while this is set, so Compile has to clear it on each way out.
thread_local KVFormulaCompiler* t_compiler = nullptr;

void emit(KVFormulaProgram::Op op, int argument = 0, double constant = 0.0)
{
    if (t_compiler) t_compiler->Emit(op, argument, constant);
}
}  // namespace

// ------------------------------------------------------------------------------------------------ the parser

CFormulaParser::CFormulaParser() : m_functionNames(std::begin(kFunctionNames), std::end(kFunctionNames))
{
}
CFormulaParser::~CFormulaParser() = default;

// A name is an unbroken run of letters, so "2*SIN(AA)+ROW-AA" yields AA and ROW. The order of this
// list fixes the variable indices in a compiled program, so a program belongs to the formula it
// was compiled from.
void CFormulaParser::SetFormula(const std::string& formula)
{
    m_formula = upperCased(formula);
    m_variableNames.clear();
    std::size_t k = 0;
    while (k < m_formula.size()) {
        if (!isLetter(m_formula[k])) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < m_formula.size() && isLetter(m_formula[end])) ++end;
        const std::string name = m_formula.substr(k, end - k);
        if (!IsFunction(name) && !IsVariable(name)) m_variableNames.push_back(name);
        k = end;
    }
    // Keeps the values parallel to the names. Values given earlier are lost, so they must be set
    // again after each new formula.
    m_variableValues.assign(m_variableNames.size(), 0.0);
}

std::string CFormulaParser::GetVariableName(int i) const
{
    return i >= 0 && i < GetVariableNumber() ? m_variableNames[static_cast<std::size_t>(i)] : std::string();
}

double CFormulaParser::GetVariableValue(int i) const
{
    return i >= 0 && i < GetVariableNumber() ? m_variableValues[static_cast<std::size_t>(i)] : 0.0;
}

void CFormulaParser::SetFunctConst(const std::string& name, double value)
{
    const std::string upper = upperCased(name);
    for (std::size_t k = 0; k < m_variableNames.size(); ++k)
        if (m_variableNames[k] == upper) {
            m_variableValues[k] = value;
            return;
        }
    AfxMessageBox("Error in SetFunctConst()");
}

BOOL CFormulaParser::IsFunction(const std::string& name) const
{
    return std::find(m_functionNames.begin(), m_functionNames.end(), name) != m_functionNames.end();
}

BOOL CFormulaParser::IsVariable(const std::string& name) const
{
    return std::find(m_variableNames.begin(), m_variableNames.end(), name) != m_variableNames.end();
}

BOOL CFormulaParser::CheckParentheses()
{
    // Compares counts only, not order: ")A(" passes here and is then rejected by primary at its
    // first character.
    const auto open = std::count(m_formula.begin(), m_formula.end(), '(');
    const auto close = std::count(m_formula.begin(), m_formula.end(), ')');
    if (open > close)
        record("Missing close parenthesis");
    else if (close > open)
        record("Missing open parenthesis");
    return open == close;
}

void CFormulaParser::record(const std::string& text)
{
    // A later failure replaces an earlier one, and any text here makes failed() true, which is how
    // the grammar functions learn that they must stop.
    m_error = text;
}
void CFormulaParser::recordPosition()
{
    record(positionText(m_position));
}

void CFormulaParser::nextToken()
{
    // On entry m_position stands on the last character already consumed, or at 0 before the first
    // one. Blanks between tokens are skipped here, so the grammar does not see them after an
    // advance.
    do {
        ++m_position;
    } while (m_position <= m_work.size() && m_work[m_position - 1] == ' ');
    // The cast keeps bytes above 127 positive, so none of them can be mistaken for the end marker
    // -1.
    m_token = m_position <= m_work.size() ? static_cast<unsigned char>(m_work[m_position - 1]) : -1;
}

int CFormulaParser::matchAt(const std::vector<std::string>& names, std::size_t from) const
{
    // The current token must not be the end of the text; primary checks that first. The first
    // matching entry in list order wins, whatever its length.
    const std::size_t at = m_position - 1;
    for (std::size_t k = from; k < names.size(); ++k) {
        const std::string& name = names[k];
        if (!name.empty() && m_work.compare(at, name.size(), name) == 0 && at + name.size() <= m_work.size())
            return static_cast<int>(k);
    }
    return -1;
}

double CFormulaParser::Calculation(std::uint16_t& position, std::string& message)
{
    m_error.clear();
    // Trims the stored formula itself, so reported positions count from its first character that
    // is not blank.
    m_formula = trimmed(m_formula);
    if (!CheckParentheses()) {
        // This failure has position 0 as well, so callers must test the message too before they
        // take the result as valid.
        position = 0;
        message = m_error;
        return 0.0;
    }
    try {
        m_work = m_formula;
        m_position = 0;
        m_depth = 0;
        nextToken();
        const double value = sum();
        // The whole text must be consumed. For "2 A", sum returns 2 and stops at the A, which
        // gives "Error in Position 3 found!".
        if (m_token == -1 && m_error.empty()) {
            position = 0;
            message.clear();
            return value;
        }
        // This is where parsing stopped, not where the faulty operand stands: "1/0" reports 4, one
        // past the end.
        position = static_cast<std::uint16_t>(std::min<std::size_t>(m_position, 65535));
        if (m_error.empty()) recordPosition();
        message = m_error + "!";
        return value;
    } catch (const std::exception& e) {
        position = 0;
        message = "Error in Calculation()" + std::string(e.what()).substr(0, 255);
        return 0.0;
    }
}

bool CFormulaParser::Compile(KVFormulaProgram& program) const
{
    program = KVFormulaProgram{};
    program.variables = GetVariableNumber();
    // Works on a copy because Calculation changes the parser's state, while Compile is const. The
    // angle mode is not compiled in; Evaluate receives it as an argument.
    CFormulaParser parser(*this);
    KVFormulaCompiler compiler(program);
    t_compiler = &compiler;
    std::uint16_t position = 0;
    std::string message;
    try {
        parser.Calculation(position, message);
    } catch (...) {
        t_compiler = nullptr;
        throw;
    }
    t_compiler = nullptr;
    return position == 0 && message.empty();
}

double CFormulaParser::sum()
{
    double value = term();
    // The loop groups from the left, so 10-3-2 is 5. The operation is emitted after both operands,
    // which gives the program its postfix order.
    while (m_token == '+' || m_token == '-') {
        const int op = m_token;
        nextToken();
        const double next = term();
        value = op == '+' ? value + next : value - next;
        emit(op == '+' ? KVFormulaProgram::Add : KVFormulaProgram::Subtract);
    }
    return value;
}

double CFormulaParser::term()
{
    double value = power();
    // Stops before another operator is read, so the recorded failure is passed up to the caller.
    if (failed()) return 0.0;
    while (m_token == '*' || m_token == '/') {
        const int op = m_token;
        nextToken();
        const double next = power();
        if (failed()) return 0.0;
        if (op == '*') {
            value = value * next;
            emit(KVFormulaProgram::Multiply);
        } else if (t_compiler) {
            // Whether a divisor is zero depends on the row, so while compiling the test is left to
            // Evaluate.
            emit(KVFormulaProgram::Divide);
        } else if (next == 0.0) {
            record(" (Division by Null)");
        } else {
            value = value / next;
        }
    }
    return value;
}

double CFormulaParser::power()
{
    double value = signedPrimary();
    if (failed()) return 0.0;
    // Powers also group from the left: 2^3^2 is 8^2 = 64. The exponent may carry its own sign, as
    // in 2^-1 = 0.5.
    while (m_token == '^') {
        nextToken();
        const double exponent = signedPrimary();
        if (failed()) return 0.0;
        if (t_compiler)
            emit(KVFormulaProgram::Raise);
        else if (!KVFormulaRaise(value, exponent, value))
            record(" (keine Wurzel aus neg. Zahl)");
    }
    return value;
}

double CFormulaParser::signedPrimary()
{
    // The sign binds tighter than "^", so -2^2 is (-2)^2 = 4. Only one sign is taken: in "--2"
    // primary meets the second "-" and reports position 2.
    if (m_token != '-') return primary();
    nextToken();
    const double value = -primary();
    emit(KVFormulaProgram::Negate);
    return value;
}

double CFormulaParser::primary()
{
    // Too deep a nesting stops here, at the first token past the limit.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) { }
        ~Depth() { --depth; }
    } depth(m_depth);
    // Bounds the recursion so that a deeply nested formula ends in an error rather than exhausting
    // the call stack. The destructor of Depth lowers the count on every return.
    if (m_depth > kMaxDepth) {
        recordPosition();
        return 0.0;
    }
    if (isDigit(m_token) || m_token == '.') {
        const std::size_t start = m_position;
        while (isDigit(m_token) || m_token == '.') nextToken();
        // The run may include blanks skipped after the number: for "12 +A" it starts at 1, ends at
        // 4 and yields "12 ", of which leadingDecimal reads 12.
        const double value = leadingDecimal(m_work.substr(start - 1, m_position - start));
        // The program gets the real number; only the value returned to the grammar is replaced
        // while compiling.
        emit(KVFormulaProgram::Constant, 0, value);
        return t_compiler ? 1.0 : value;
    }
    if (m_token == '(') {
        nextToken();
        double value = sum();
        if (failed()) value = 0.0;
        if (m_token == ')')
            nextToken();
        else
            recordPosition();
        return value;
    }
    if (m_token == -1) {
        recordPosition();
        return 0.0;
    }
    // Functions are tried before variables, starting at 1 to pass over the empty entry.
    const int function = matchAt(m_functionNames, 1);
    if (function >= 0) {
        // Moves to the last letter of the name, since nextToken advances from there: SQRT at
        // position 1 goes to 4, and the next token is read from 5.
        m_position += m_functionNames[static_cast<std::size_t>(function)].size() - 1;
        nextToken();
        // The argument is a single primary, so parentheses are optional and "SIN A^2" squares the
        // sine. A negative argument needs them, because primary does not accept a sign.
        const double x = primary();
        emit(KVFormulaProgram::Function, function);
        if (t_compiler) return 1.0;
        double value = x;
        if (!KVFormulaApply(function, x, m_radians, value)) record("Invalid input for function");
        return value;
    }
    const int variable = matchAt(m_variableNames, 0);
    if (variable >= 0) {
        m_position += m_variableNames[static_cast<std::size_t>(variable)].size() - 1;
        nextToken();
        emit(KVFormulaProgram::Variable, variable);
        return t_compiler ? 1.0 : m_variableValues[static_cast<std::size_t>(variable)];
    }
    recordPosition();
    return 0.0;
}

// ------------------------------------------------------------------------------------------------ the program

void KVFormulaProgram::Evaluate(const double* const* variableValues, long count, int radians, double* out,
                                unsigned char* failed) const
{
    // One column of kBlock values per stack level, allocated once and reused for each block; a
    // depth of 3 takes 1536 doubles.
    std::vector<double> stack(static_cast<std::size_t>(std::max(depth, 1)) * kBlock);
    for (long first = 0; first < count; first += kBlock) {
        // The last block may be short: 1000 rows are computed as 512 and 488.
        const long n = std::min(kBlock, count - first);
        unsigned char* bad = failed + first;
        std::fill(bad, bad + n, 0);
        std::size_t held = 0;  // values on the stack; the one on top is in block held - 1
        double* top = stack.data();
        for (const Instruction& in : code) {
            switch (in.op) {
            case Constant:
                top = stack.data() + held++ * kBlock;
                std::fill(top, top + n, in.constant);
                break;
            case Variable:
                top = stack.data() + held++ * kBlock;
                std::copy(variableValues[in.argument] + first, variableValues[in.argument] + first + n, top);
                break;
            case Negate:
                for (long i = 0; i < n; ++i) top[i] = -top[i];
                break;
            case Function:
                // A failing row keeps its argument and runs through the remaining instructions, so
                // the other rows of the block are unaffected. Its flag is not cleared again within
                // the block.
                for (long i = 0; i < n; ++i)
                    if (!KVFormulaApply(in.argument, top[i], radians, top[i])) bad[i] = 1;
                break;
            default: {
                // The result replaces the left operand. With two values held, the count drops to
                // 1, a is block 0 and b, the former top, is block 1.
                double* a = stack.data() + (--held - 1) * kBlock;
                const double* b = top;
                switch (in.op) {
                case Add:
                    for (long i = 0; i < n; ++i) a[i] = a[i] + b[i];
                    break;
                case Subtract:
                    for (long i = 0; i < n; ++i) a[i] = a[i] - b[i];
                    break;
                case Multiply:
                    for (long i = 0; i < n; ++i) a[i] = a[i] * b[i];
                    break;
                case Divide:
                    for (long i = 0; i < n; ++i) {
                        // The flag is taken before a[i] is overwritten, and a zero divisor leaves
                        // the dividend in place. The flag is combined with "|=" so that an earlier
                        // failure of the row survives.
                        const bool zero = b[i] == 0.0;
                        const double q = a[i] / b[i];
                        a[i] = zero ? a[i] : q;
                        bad[i] |= static_cast<unsigned char>(zero);
                    }
                    break;
                case Raise:
                    for (long i = 0; i < n; ++i)
                        if (!KVFormulaRaise(a[i], b[i], a[i])) bad[i] = 1;
                    break;
                default: break;
                }
                top = a;
                break;
            }
            }
        }
        // Failed rows are copied too, so a caller must consult failed before using a value from
        // out.
        std::copy(top, top + n, out + first);
    }
}
