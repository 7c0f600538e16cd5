// The formula language: one table of formulas (in degree or radian mode) with their values or their failures,
// the names a formula collects, the depth limit, and the compiled form held against the interpreter on random
// formulas and values and on random byte strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FormulaParser.h"
#include "kv/testing/responder.h"

namespace {

// Every evaluation here goes through a CFormulaParser that is given its formula first, then the
// values of the names found in it and the angle mode, and only then asked for a result. The table
// pins single results and failures, while the random tests have no expected values and instead
// hold Calculation, run row by row, against a compiled program run over whole columns.
// FormulaGenerator supplies both the formulas and the random choices behind the values, from fixed
// seeds. A result counts as good only when the position is 0 and the message is empty.
constexpr int kDegrees = 0, kRadians = 1;

// Position and message have to be read together: an unbalanced parenthesis such as "(1+2" comes
// back with a message but position 0, so a zero position alone does not mean success.
struct Outcome {
    double value = 0;
    std::uint16_t position = 0;
    std::string message;
};

// A new parser for each call keeps values from one case out of the next. SetFormula has to come
// before SetFunctConst, because a value is accepted only for a name the current formula contains.
Outcome calculate(const std::string& formula, int radians,
                  const std::vector<std::pair<std::string, double>>& values = {})
{
    CFormulaParser parser;
    parser.SetFormula(formula);
    for (const auto& [name, value] : values) parser.SetFunctConst(name, value);
    parser.m_radians = radians;
    Outcome o;
    o.value = parser.Calculation(o.position, o.message);
    return o;
}

// Equal to within the last digits.
bool nearUlp(double a, double b)
{
    // The tolerance scales with the expected value b, so for 45 it is 4.5e-12. With b equal to 0
    // it shrinks to nothing and only an exact match passes, and a NaN on either side fails.
    return std::fabs(a - b) <= 1e-13 * std::fabs(b);
}

struct Case {
    std::string formula;
    int radians;
    // An empty value is what marks a case as an expected failure; message and position are
    // compared only then.
    std::optional<double> value;  // exact, unless ulp is set
    bool ulp = false;  // to within the last digits
    std::string message;  // the failure, when no value
    int position = 0;
};

Case Value(const std::string& formula, int radians, double value, bool ulp = false)
{
    Case c;
    c.formula = formula;
    c.radians = radians;
    c.value = value;
    c.ulp = ulp;
    return c;
}

// The position inside the message and the returned position are separate expectations. For "--2"
// the message names the second minus, 2, while the returned position is 4, one past the end of the
// text.
Case Fail(const std::string& formula, int radians, const std::string& message, int position)
{
    Case c;
    c.formula = formula;
    c.radians = radians;
    c.message = message;
    c.position = position;
    return c;
}

// Positions count from 1, so the end of a text of n characters is n + 1: "2+" fails at 3 and the
// empty formula at 1.
std::string at(int p)
{
    return "Error in Position " + std::to_string(p) + " found!";
}
const std::string kInvalid = "Invalid input for function!";
const std::string kDivision = " (Division by Null)!";
const std::string kRoot = " (keine Wurzel aus neg. Zahl)!";
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// The table fixes choices that differ from common notation. "2^3^2" groups from the left, (2^3)^2
// = 64, and "-2^2" is 4 because the minus belongs to the 2 before the power is taken. A number
// also swallows what follows it in "2 3" and "1.2.3", which give 2 and 1.2.
TEST(FormulaParser, TableOfValuesAndFailures)
{
    // The conversion factors differ in their last digits on purpose of the comparison: COS in
    // degrees is expected with 0.017453292519943278 but RAD with 0.017453292519943295, and ARCSIN
    // with 57.29577951308239 but DEG with 57.29577951308232. These cases are compared bit for bit,
    // so merging the constants could break them. For a base of 0 or below, the exponents -1, 0, 1
    // and 0.5 are refused, and a whole exponent must fit 32 bits: -2147483648 passes and
    // 2147483648 fails.
    const Case cases[] = {
        // precedence, associativity and the unary minus
        Value("2+3*4", kRadians, 14.0),
        Value("(2+3)*4", kRadians, 20.0),
        Value("2^3^2", kRadians, 64.0),
        Value("-2^2", kRadians, 4.0),
        Value("-(2^2)", kRadians, -4.0),
        Value("2*-3", kRadians, -6.0),
        Value("10^-2", kRadians, std::pow(10.0, -2.0)),
        Value("2^-1", kRadians, 0.5),
        Value("8-3-2", kRadians, 3.0),
        Value("8/4/2", kRadians, 1.0),
        Fail("--2", kRadians, at(2), 4),
        Fail("+2", kRadians, at(1), 3),
        // numbers
        Value("2 3", kRadians, 2.0),
        Value("1.2.3", kRadians, 1.2),
        Value(".", kRadians, 0.0),
        Value("5.", kRadians, 5.0),
        Value(".5", kRadians, 0.5),
        Value("0.1+0.2", kRadians, 0.1 + 0.2),
        Fail("1E5", kRadians, at(2), 2),
        Fail("2(3)", kRadians, at(2), 2),
        Fail("A1", kRadians, at(2), 2),
        // the end of the text and parentheses
        Fail("", kRadians, at(1), 1),
        Fail("2+", kRadians, at(3), 3),
        Fail("(1+2", kRadians, "Missing close parenthesis", 0),
        Fail("1+2)", kRadians, "Missing open parenthesis", 0),
        Fail("(1+2))+(3", kRadians, at(6), 6),
        Fail(")(", kRadians, at(1), 1),
        Value("((2))", kRadians, 2.0),
        // functions: case, the argument is a primary, the order they are tried in
        Value("abs(-2)", kRadians, 2.0),
        Value("ABS(-2)", kRadians, 2.0),
        Value("SQRT 16", kRadians, 4.0),
        Value("SQRT(16)^2", kRadians, 16.0),
        Value("sinh(0)", kRadians, 0.0),
        Value("SINH(1)", kRadians, std::sinh(1.0)),
        Value("SIN(0)", kRadians, 0.0),
        Value("COSH(0)", kRadians, 1.0),
        Value("TANH(2)", kRadians, std::tanh(2.0)),
        Value("ARSINH(1)", kRadians, std::log(1.0 + std::sqrt(2.0))),
        Value("ARCOSH(2)", kRadians, std::log(2.0 + std::sqrt(3.0))),
        Value("ARTANH(0.5)", kRadians, 0.5 * std::log(1.5 / 0.5)),
        Value("INT(-2.7)", kRadians, -2.0),
        Value("INT(2147483647.9)", kRadians, 2147483647.0),
        Value("LOG(1000)", kRadians, std::log10(1000.0)),
        Value("LN 2", kRadians, std::log(2.0)),
        Fail("SIN", kRadians, at(4), 4),
        Fail("SIN -1", kRadians, at(5), 7),
        // degrees and radians
        Value("SIN(90)", kDegrees, 1.0, true),
        Value("ARCTAN(1)", kDegrees, 45.0, true),
        Value("DEG(ARCTAN(1))", kRadians, 45.0, true),
        Value("RAD(180)", kRadians, 180 * 0.017453292519943295),
        Value("RAD(180)", kDegrees, 180 * 0.017453292519943295),
        Value("DEG(1)", kDegrees, 57.29577951308232),
        Value("COS(60)", kDegrees, std::cos(60 * 0.017453292519943278)),
        Value("ARCSIN(1)", kDegrees, std::asin(1.0) * 57.29577951308239),
        Value("ARCCOS(0)", kRadians, std::acos(0.0)),
        // domains
        Value("EXP(41)", kRadians, std::exp(41.0)),
        Fail("EXP(42)", kRadians, kInvalid, 8),
        Fail("SQRT(-1)", kRadians, kInvalid, 9),
        Fail("SQRT(-1)+2", kRadians, kInvalid, 11),
        Fail("SQRT(-1)*2", kRadians, kInvalid, 9),
        Fail("LN(-1)", kRadians, kInvalid, 7),
        Fail("LOG(-0.5)", kRadians, kInvalid, 10),
        Fail("ARCSIN(1.0000001)", kRadians, kInvalid, 18),
        Fail("ARCCOS(-2)", kRadians, kInvalid, 11),
        Fail("ARCOSH(0.5)", kRadians, kInvalid, 12),
        Fail("ARTANH(1.5)", kRadians, kInvalid, 12),
        Value("ARCOSH(1)", kRadians, 0.0),
        Value("ARCOSH(-1)", kRadians, std::log(-1.0 + std::sqrt(0.0))),
        // results that are not finite numbers are passed on
        Value("LN(0)", kRadians, -kInf),
        Value("LOG(0)", kRadians, -kInf),
        Value("ARTANH(1)", kRadians, kInf),
        Value("ARTANH(-1)", kRadians, -kInf),
        Value("10^400", kRadians, kInf),
        Value("TAN(90)", kDegrees, std::tan(90 * 0.017453292519943278)),
        // division by 0 and -0
        Fail("1/0", kRadians, kDivision, 4),
        Fail("1/-0.0", kRadians, kDivision, 7),
        Fail("1/(0*-1)", kRadians, kDivision, 9),
        Fail("1/0*2", kRadians, kDivision, 6),
        Value("1/0.5", kRadians, 2.0),
        // powers of a base of 0 or below
        Fail("(-2)^1", kRadians, kRoot, 7),
        Fail("0^1", kRadians, kRoot, 4),
        Fail("0^0", kRadians, kRoot, 4),
        Fail("(-1)^-1", kRadians, kRoot, 8),
        Fail("(-8)^0.5", kRadians, kRoot, 9),
        Value("(-2)^2", kRadians, 4.0),
        Value("(-2)^3", kRadians, -8.0),
        Value("(-2)^-2", kRadians, 0.25),
        Value("0^2", kRadians, 0.0),
        Fail("(-2)^3000000000", kRadians, kRoot, 16),
        Value("(-2)^-2147483648", kRadians, std::pow(-2.0, -2147483648.0)),
        Fail("(-2)^2147483648", kRadians, kRoot, 16),
        // white space: blanks are skipped, tabs and line breaks fail inside and are trimmed at the ends
        Value(" 2 + 3 ", kRadians, 5.0),
        Value("\t2+3\r\n", kRadians, 5.0),
        Value("\n 2*3\t", kRadians, 6.0),
        Fail("2\t+3", kRadians, at(2), 2),
        Fail("2+\n3", kRadians, at(3), 3),
        Fail("S IN(0)", kRadians, at(3), 3),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula + (c.radians ? " (radians)" : " (degrees)"));
        const Outcome o = calculate(c.formula, c.radians);
        if (c.value) {
            EXPECT_EQ(o.position, 0);
            EXPECT_EQ(o.message, "");
            if (c.ulp) {
                EXPECT_TRUE(nearUlp(o.value, *c.value)) << o.value;
            } else {
                // Comparing bytes tells 0 from -0 and also lets an expected NaN match, as for
                // ARCOSH(-1), where == would be false even for identical values.
                EXPECT_EQ(std::memcmp(&o.value, &*c.value, sizeof(double)), 0) << o.value << " " << *c.value;
            }
        } else {
            EXPECT_EQ(o.message, c.message);
            EXPECT_EQ(o.position, c.position);
        }
    }
    // The square root of -0 keeps the sign; INT of an argument outside the 32-bit range gives no number.
    EXPECT_TRUE(std::signbit(calculate("SQRT(-0)", kRadians).value));
    // These arguments lie outside the range by their whole part, and the outcome is a NaN without
    // any message, so only isnan can check it.
    for (const char* f : {"INT(2147483648)", "INT(-2147483649)", "INT(10^20)"}) {
        SCOPED_TRACE(f);
        const Outcome o = calculate(f, kRadians);
        EXPECT_EQ(o.message, "");
        EXPECT_TRUE(std::isnan(o.value));
    }
    // The fraction is cut off towards zero before the range matters: -2147483648.5 becomes
    // -2147483648, the lowest 32-bit integer, and still has a value.
    EXPECT_EQ(calculate("INT(-2147483648.5)", kRadians).value, -2147483648.0);
}

// Names are stored in upper case in the order they first appear, so the second "a" adds nothing. A
// digit ends a name, which is why ROW1 yields ROW, and SIN is left out because it is a function.
TEST(FormulaParser, NamesAreCollectedOnceAndTriedByTheirPrefixInListOrder)
{
    CFormulaParser parser;
    parser.SetFormula("a*sin(B)+ab-a+ROW1+frow");
    ASSERT_EQ(parser.GetVariableNumber(), 5);
    EXPECT_EQ(parser.GetVariableName(0), "A");
    EXPECT_EQ(parser.GetVariableName(1), "B");
    EXPECT_EQ(parser.GetVariableName(2), "AB");
    EXPECT_EQ(parser.GetVariableName(3), "ROW");
    EXPECT_EQ(parser.GetVariableName(4), "FROW");
    // An index one past the last name gives an empty string rather than an error.
    EXPECT_EQ(parser.GetVariableName(5), "");
    EXPECT_TRUE(parser.IsFunction("SIN"));
    EXPECT_FALSE(parser.IsVariable("SIN"));
    EXPECT_TRUE(parser.IsVariable("FROW"));
    EXPECT_EQ(parser.GetVariableValue(0), 0.0);

    // Values stay until set again; a name set in lower case reaches its variable.
    const struct {
        std::string formula;
        std::vector<std::pair<std::string, double>> values;
        double value;
        std::string message;
        int position;
    } cases[] = {
        {"ROW+R", {{"ROW", 3}, {"r", 0.5}}, 3.5, "", 0}, {"R+ROW", {{"ROW", 3}, {"R", 0.5}}, 0, at(4), 4},
        {"AB+A", {{"A", 1}, {"AB", 10}}, 11, "", 0},     {"A+AB", {{"A", 1}, {"AB", 10}}, 0, at(4), 4},
        {"FROW*2", {{"FROW", 21}}, 42, "", 0},           {"sin(a)+1", {{"A", 0}}, 1, "", 0},
    };
    // At each name the parser takes the first list entry that begins the remaining text. In
    // "ROW+R" the list is ROW, R, and both match in full. In "R+ROW" the list is R, ROW, so R
    // matches the start of ROW at position 3 and the leftover O fails at 4. "A+AB" fails the same
    // way on its B.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const Outcome o = calculate(c.formula, kRadians, c.values);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.position, c.position);
        // The 0 given as value in the failing rows is not checked.
        if (c.message.empty()) {
            EXPECT_EQ(o.value, c.value);
        }
    }

    // An unknown name is refused with a message and changes nothing.
    kvtest::Responder r;
    // The expected text and its answer are registered before the SetFunctConst call that raises
    // the message.
    r.Expect("Error in SetFunctConst()", IDOK);
    parser.SetFormula("A+B");
    parser.SetFunctConst("C", 5);
    EXPECT_EQ(parser.GetVariableValue(0), 0.0);
    EXPECT_EQ(parser.GetVariableValue(1), 0.0);
}

TEST(FormulaParser, DeepNestingStopsAtTheFirstTokenPastTheLimit)
{
    const int limit = CFormulaParser::kMaxDepth;
    // 32 767 parentheses round a number, and 21 845 SIN in a row: the position of the first token too deep.
    const std::string parentheses = std::string(32767, '(') + "1" + std::string(32767, ')');
    std::string sines;
    for (int k = 0; k < 21845; ++k) sines += "SIN";
    sines += "1";
    const struct {
        std::string formula;
        // Each opening parenthesis is one character and one level, each SIN three characters and
        // one level. With a limit of 100, the first token too deep would be at 101 and at 301.
        int position;
    } cases[] = {{parentheses, limit + 1}, {sines, 3 * limit + 1}};
    for (const auto& c : cases) {
        const Outcome o = calculate(c.formula, kRadians);
        EXPECT_EQ(o.message, at(c.position));
        EXPECT_EQ(o.position, c.position);
        CFormulaParser parser;
        parser.SetFormula(c.formula);
        KVFormulaProgram program;
        // The compiler has to refuse the same nesting as the interpreter, or the two forms would
        // disagree on which formulas are valid.
        EXPECT_FALSE(parser.Compile(program));
    }
    // Up to the limit a nesting evaluates.
    const std::string deepest = std::string(limit - 3, '(') + "SIN(0)" + std::string(limit - 3, ')');
    EXPECT_EQ(calculate(deepest, kRadians).message, "");
    // A failure past the 65535th character comes back at the last position that fits.
    std::string longSum;
    while (longSum.size() < 70000) longSum += "1+";
    // The sum has 70000 characters and ends in a plus, so the failure is at 70001. The message
    // carries that number in full, while the 16-bit position stops at 65535. The 35000 terms do
    // not count as nesting, or the depth limit would have been reported first.
    const Outcome o = calculate(longSum, kRadians);
    EXPECT_EQ(o.message, at(static_cast<int>(longSum.size()) + 1));
    EXPECT_EQ(o.position, 65535);
}

namespace {

// Random formulas from the grammar, with the names, spellings and white space users give them, and now and
// then a token out of place.
class FormulaGenerator {
public:
    explicit FormulaGenerator(std::uint64_t seed) : m_rng(seed) { }

    std::string Formula() { return sum(0); }
    // Gives 0 to n - 1. n must be above 0, since the remainder by 0 is undefined; callers that
    // pass a text length check for an empty text first.
    int Pick(int n) { return static_cast<int>(m_rng() % static_cast<std::uint64_t>(n)); }
    std::mt19937_64& Engine() { return m_rng; }

private:
    std::string blank() { return Pick(6) == 0 ? " " : ""; }
    std::string sum(int depth)
    {
        std::string s = term(depth);
        // Pick(4) / 2 is 0 for 0 and 1, and 1 for 2 and 3, so half of the sums get one more term.
        // The operands of + may be evaluated in any order, so the formulas a seed yields can vary
        // between compilers.
        for (int n = Pick(4) / 2; n > 0; --n) s += blank() + (Pick(2) ? "+" : "-") + blank() + term(depth);
        return s;
    }
    std::string term(int depth)
    {
        std::string s = power(depth);
        for (int n = Pick(4) / 2; n > 0; --n) s += (Pick(2) ? "*" : "/") + power(depth);
        return s;
    }
    std::string power(int depth)
    {
        std::string s = signedPrimary(depth);
        // At most one power is attached, for a quarter of the operands; chains such as "2^3^2" are
        // covered by the table.
        if (Pick(4) == 0) s += "^" + signedPrimary(depth);
        return s;
    }
    std::string signedPrimary(int depth) { return (Pick(5) == 0 ? "-" : "") + primary(depth); }
    std::string primary(int depth)
    {
        // The list includes spellings that are read only in part, such as "1.2.3", and 41 and 42,
        // which lie on either side of the point where EXP starts to fail.
        static const char* const numbers[] = {"0",  "1",       "2",     "0.5", ".5",  "3.", "41",
                                              "42", "1000000", "1.2.3", "2 3", "0.0", "10", "400"};
        static const char* const names[] = {"A", "B", "C", "ROW", "FROW", "a", "b", "c"};
        static const char* const functions[] = {"ABS", "SQRT",   "SINH",   "COSH",   "TANH",   "ARCTAN", "LN",  "LOG",
                                                "EXP", "SIN",    "COS",    "TAN",    "ARCSIN", "ARCCOS", "INT", "RAD",
                                                "DEG", "ARSINH", "ARCOSH", "ARTANH", "sin",    "Ln"};
        // Out of place, or names shadowed by an earlier one that begins them.
        static const char* const strays[] = {")", "(", "*", "\t", "E", "", "1E5", "--", "R", "AB"};
        // Past depth 3 only kinds 0 and 1 remain, a number or a name, which is what ends the
        // recursion. Above that, of 20 kinds, 2 to 7 are functions, 8 to 11 parentheses and 12 a
        // stray token.
        const int kind = depth > 3 ? Pick(2) : Pick(20);
        if (kind == 0) return numbers[Pick(std::size(numbers))];
        if (kind == 1) return names[Pick(std::size(names))];
        if (kind < 8)
            return std::string(functions[Pick(std::size(functions))]) +
                   (Pick(4) ? "(" + sum(depth + 1) + ")" : " " + primary(depth + 1));
        if (kind < 12) return "(" + sum(depth + 1) + ")";
        if (kind == 12) return strays[Pick(std::size(strays))];
        // Kinds 13 to 19 end here: the four odd ones give a name, the three even ones a number.
        return kind % 2 ? names[Pick(std::size(names))] : numbers[Pick(std::size(numbers))];
    }
    std::mt19937_64 m_rng;
};

double randomValue(FormulaGenerator& g)
{
    // These values aim at the edges the parser treats specially: both zeros for divisions, 41 and
    // 42 for EXP, numbers just outside the 32-bit range for INT and powers, and 1e300, whose
    // square overflows to infinity.
    static const double specials[] = {0.0,           -0.0, 1,     -1,           2,      -2,     0.5,
                                      -0.5,          41,   42,    1e300,        -1e300, 1e-300, 2147483648.0,
                                      -2147483649.0, kInf, -kInf, std::nan(""), 3,      -3};
    if (g.Pick(2)) return specials[g.Pick(std::size(specials))];
    return std::uniform_real_distribution<double>(-10, 10)(g.Engine());
}

// Computes rows of a formula both ways; the first difference, or empty.
std::string compareRows(CFormulaParser& parser, const std::vector<std::vector<double>>& values)
{
    const int names = parser.GetVariableNumber();
    // A formula without names has no column to take a length from, so it is computed once.
    // Otherwise the first column sets the row count, and the others must be at least as long.
    const long rows = names ? static_cast<long>(values[0].size()) : 1;
    KVFormulaProgram program;
    // Compile may refuse the formula; the interpreter must then fail on each row too, which the
    // loop below checks.
    const bool compiled = parser.Compile(program);
    std::vector<double> out(static_cast<std::size_t>(rows));
    // Evaluate writes its flags through a plain pointer, which a vector of bool could not supply.
    std::vector<unsigned char> failed(static_cast<std::size_t>(rows));
    if (compiled) {
        std::vector<const double*> columns;
        // Column k belongs to the variable with index k, the same pairing the interpreter gets by
        // name below.
        for (const auto& v : values) columns.push_back(v.data());
        program.Evaluate(columns.data(), rows, parser.m_radians, out.data(), failed.data());
    }
    for (long r = 0; r < rows; ++r) {
        for (int k = 0; k < names; ++k) parser.SetFunctConst(parser.GetVariableName(k), values[k][r]);
        std::uint16_t position = 0;
        std::string message;
        const double value = parser.Calculation(position, message);
        const bool ok = position == 0 && message.empty();
        if (!compiled) {
            if (ok) return "not compiled, yet row " + std::to_string(r) + " succeeds";
            continue;
        }
        // ok and failed are opposites, so equal values mean disagreement: true and true is a row
        // only the interpreter could compute, false and false one only the compiled form could.
        if (ok == static_cast<bool>(failed[r])) return "row " + std::to_string(r) + " fails on one side only";
        // Identical bits; a result that is no number is only that on both sides (the hardware may take the sign
        // and payload of either operand's NaN), and is never stored.
        if (ok && std::memcmp(&value, &out[r], sizeof value) != 0 && !(std::isnan(value) && std::isnan(out[r])))
            return "row " + std::to_string(r) + ": " + std::to_string(value) + " against " + std::to_string(out[r]);
    }
    return {};
}

}  // namespace

TEST(FormulaParser, TheCompiledFormGivesTheInterpretersBitsAndFailsTheSameRows)
{
    FormulaGenerator g(20261217);
    int compiledCount = 0;
    for (int k = 0; k < 400; ++k) {
        CFormulaParser parser;
        const std::string formula = g.Formula();
        parser.SetFormula(formula);
        parser.m_radians = g.Pick(2);
        // One column per name, so the size can be read only after SetFormula has collected the
        // names.
        std::vector<std::vector<double>> values(static_cast<std::size_t>(parser.GetVariableNumber()));
        const long rows = 700;  // more than one block
        for (auto& column : values)
            for (long r = 0; r < rows; ++r) column.push_back(randomValue(g));
        KVFormulaProgram program;
        // Compile's result adds 0 or 1 to the count; compareRows compiles again into a program of
        // its own.
        compiledCount += parser.Compile(program);
        const std::string difference = compareRows(parser, values);
        ASSERT_EQ(difference, "") << formula;
    }
    // Most generated formulas parse.
    EXPECT_GT(compiledCount, 200);
}

TEST(FormulaParser, RandomBytesAndMangledFormulasNeitherCrashNorDisagree)
{
    FormulaGenerator g(7);
    // Mostly characters of the formula language, so that random texts get past the first token
    // often enough; the draws use sizeof - 1 to leave out the closing zero.
    const char alphabet[] = "0123456789.+-*/^() \t\nABRSINOWFECLTQHGDXabrs";
    for (int k = 0; k < 100000; ++k) {
        std::string text;
        if (k % 2) {
            // The length runs from 0 to 23, so the empty formula is among the inputs.
            const int n = g.Pick(24);
            for (int i = 0; i < n; ++i)
                text += g.Pick(4) == 0 ? static_cast<char>(g.Pick(256)) : alphabet[g.Pick(sizeof alphabet - 1)];
        } else {
            text = g.Formula();
            // Drop, double or replace a character.
            if (!text.empty() && g.Pick(2)) {
                const std::size_t at = static_cast<std::size_t>(g.Pick(static_cast<int>(text.size())));
                switch (g.Pick(3)) {
                case 0: text.erase(at, 1); break;
                case 1: text.insert(at, 1, text[at]); break;
                // The replacement may equal the old character, in which case the formula stays as
                // generated.
                default: text[at] = alphabet[g.Pick(sizeof alphabet - 1)]; break;
                }
            }
        }
        CFormulaParser parser;
        parser.SetFormula(text);
        // Formulas and random bytes alternate by k % 2, so choosing the mode by k % 3 gives both
        // kinds of text both modes: k = 0 is a formula in degrees, k = 3 random bytes in degrees.
        parser.m_radians = k % 3 ? 1 : 0;
        std::uint16_t position = 0;
        std::string message;
        parser.Calculation(position, message);
        // No failure may point further than one past the end, the position used when the text
        // stops too early.
        ASSERT_LE(position, text.size() + 1) << text;
        std::vector<std::vector<double>> values(static_cast<std::size_t>(parser.GetVariableNumber()));
        for (auto& column : values)
            for (int r = 0; r < 2; ++r) column.push_back(randomValue(g));
        // The first calculation ran with the names at their initial 0; this one repeats it with
        // two rows of random values and against the compiled form.
        const std::string difference = compareRows(parser, values);
        ASSERT_EQ(difference, "") << text;
    }
}
