#pragma once
// The formula language of the Formula Calculator: one arithmetic expression over decimal numbers, the column
// symbols of the spreadsheet (A .. Z, AA, AB ...) and the row variables ROW and FROW, in double precision.
// CFormulaParser holds one formula; Calculation scans its text anew and computes it in the same pass, with the
// values last given to its names. A failure comes back as a 1-based character position and a message.
//
// KVFormulaProgram is the same formula compiled once, for computing many rows: it evaluates blocks of rows
// with the same double operations in the same order and the same library functions as Calculation, so every
// value it gives is bit-identical to the interpreter's and it fails exactly the rows the interpreter fails.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/export.h"
#include "kv/sys/types.h"

class KVFormulaProgram;

class KV_EXPORT CFormulaParser {
public:
    CFormulaParser();
    virtual ~CFormulaParser();

    // Stores the formula upper-cased, collects its variable names (each once, in the order of their first
    // appearance) and sets every value to 0.0.
    void SetFormula(const std::string& formula);
    const std::string& GetFormula() const { return m_formula; }
    int GetVariableNumber() const { return static_cast<int>(m_variableNames.size()); }
    // The i-th variable name; empty past the end.
    std::string GetVariableName(int i) const;
    double GetVariableValue(int i) const;
    // The first variable of that name (upper-cased) gets the value; an unknown name shows
    // "Error in SetFunctConst()" and changes nothing.
    void SetFunctConst(const std::string& name, double value);
    BOOL IsFunction(const std::string& name) const;
    BOOL IsVariable(const std::string& name) const;
    // TRUE when the formula holds as many "(" as ")"; otherwise the failure is recorded.
    BOOL CheckParentheses();
    // Computes the formula. Position 0 and an empty message mean success; otherwise the value carries no
    // meaning. Positions beyond 65535 come back as 65535.
    double Calculation(std::uint16_t& position, std::string& message);
    // The formula compiled for the block evaluation; false when the formula cannot succeed for any values (it
    // does not parse), in which case every row fails as Calculation says.
    bool Compile(KVFormulaProgram& program) const;

    // Nesting deeper than this (parentheses and function arguments) stops the parse at the first token past it.
    static constexpr int kMaxDepth = 1000;

    // 1: trigonometric functions take and give radians; 0: degrees.
    int m_radians = 1;

private:
    friend class KVFormulaCompiler;
    void nextToken();
    void record(const std::string& text);
    void recordPosition();
    double sum();
    double term();
    double power();
    double signedPrimary();
    double primary();
    bool failed() const { return !m_error.empty(); }
    // The name of the list that the text at the current position begins with, or -1.
    int matchAt(const std::vector<std::string>& names, std::size_t from) const;

    std::string m_formula;
    std::string m_work;
    std::string m_error;
    std::vector<std::string> m_functionNames;
    std::vector<std::string> m_variableNames;
    std::vector<double> m_variableValues;
    std::size_t m_position = 0;  // 1-based position of the current token
    int m_token = -1;  // the current token's character, -1 past the end
    int m_depth = 0;
};

// The functions in the order the parser tries them (1 .. 20; 0 is the empty entry of the table).
enum KVFormulaFunction {
    KVF_NONE,
    KVF_ABS,
    KVF_SQRT,
    KVF_SINH,
    KVF_COSH,
    KVF_TANH,
    KVF_ARCTAN,
    KVF_LN,
    KVF_LOG,
    KVF_EXP,
    KVF_SIN,
    KVF_COS,
    KVF_TAN,
    KVF_ARCSIN,
    KVF_ARCCOS,
    KVF_INT,
    KVF_RAD,
    KVF_DEG,
    KVF_ARSINH,
    KVF_ARCOSH,
    KVF_ARTANH
};

// A function applied to its argument in a mode (radians nonzero); false when the argument lies outside the
// function's domain (the value is then the argument).
KV_EXPORT bool KVFormulaApply(int function, double x, int radians, double& value);
// The power rule: a positive base to any exponent; a base of 0 or below only to a whole exponent whose absolute
// value exceeds 1. False (the base kept) otherwise.
KV_EXPORT bool KVFormulaRaise(double base, double exponent, double& value);

class KV_EXPORT KVFormulaProgram {
public:
    enum Op : std::uint8_t { Constant, Variable, Negate, Add, Subtract, Multiply, Divide, Raise, Function };
    struct Instruction {
        Op op;
        int argument;  // the variable's index or the function
        double constant;
    };

    // Rows computed per pass over the instructions.
    static constexpr long kBlock = 512;

    // Evaluates rows 0 .. count - 1: variables[k] holds the values of the k-th variable name for those rows.
    // out receives each row's value and failed 1 for a row whose computation fails (0 otherwise).
    void Evaluate(const double* const* variables, long count, int radians, double* out, unsigned char* failed) const;

    std::vector<Instruction> code;
    int depth = 0;  // the largest number of values the evaluation holds at once
    int variables = 0;
};
