// Builtin predicates.
//
// A builtin literal is an ATOM whose predicate has kind TYPE_BUILTIN; its meaning lives in one
// stateless BUILTIN_TYPE object per builtin predicate, found through the registry by predicate
// index.
//
// Evaluation under a substitution (NullConst = unbound): the comparisons resolve both sides
// (variables through the substitution, function terms bound and interned) and compare them;
// the arithmetic builtins resolve their integer arguments and either test the relation, when
// every argument is bound, or compute the last argument and bind it. Arithmetic is done in 64
// bits, so a result outside the 32-bit range (or above MaxInteger where the builtin respects
// it) is simply no result and never a wrapped one.
#pragma once

#include "model/builtin_id.h"
#include "model/rule.h"
#include "model/term.h"

#include <cstdint>
#include <unordered_map>

namespace kex {

// The enumeration state of one "#int" literal. Its caller keeps it with the literal's candidate
// iterator and starts a fresh one (value 0) each time matching reaches the literal from the
// left.
struct INT_COUNTER {
    int value = 0; // next value of an unbound argument (-1 past the largest int), or 1 once a
                   // bound argument held
};

class BUILTIN_TYPE {
public:
    virtual ~BUILTIN_TYPE() = default;
    virtual BUILTIN_ID getId() const = 0;
    virtual const char *getName() const = 0;
    // How many leading arguments must be bound before the literal can be evaluated.
    virtual int getNeedToBeBound() const = 0;
    virtual bool canProduceOutput() const { return false; }
    virtual bool couldGrowUnlimited() const { return false; }
    virtual bool buildComplexTerm() const { return false; }
    virtual bool isFunctional() const = 0;

    // The registry: predicate index -> builtin object (owned).
    static std::unordered_map<unsigned long, BUILTIN_TYPE *> &index_builtin_map();
    // The registered builtin of a predicate, or null.
    static const BUILTIN_TYPE *lookup(unsigned long predicate);
    static void clearIndexBuiltinMap();
    // A new object of the builtin with the given id, or null.
    static BUILTIN_TYPE *create(int id);
};

// A builtin with at most one solution under a substitution.
class FUNCTIONAL_BUILTIN : public BUILTIN_TYPE {
public:
    bool isFunctional() const override { return true; }
    // Tests the literal, or computes and binds its unbound output argument. The negation flag
    // is ignored; on false nothing was changed.
    virtual bool evaluate(const LITERAL &literal, TERM *substitution, unsigned level) const = 0;
};

// A builtin yielding successive solutions on successive calls with the same counter.
class NON_FUNCTIONAL_BUILTIN : public BUILTIN_TYPE {
public:
    bool isFunctional() const override { return false; }
    int getNeedToBeBound() const override { return 0; }
    virtual bool evaluate(const LITERAL &literal, TERM *substitution,
                          INT_COUNTER &counter) const = 0;
};

#define KEX_BUILTIN(CLASS, BASE, ID, NAME, BOUND, OUTPUT, GROWS, EVAL_ARG)                         \
    class CLASS : public BASE {                                                                    \
    public:                                                                                        \
        BUILTIN_ID getId() const override { return ID; }                                           \
        const char *getName() const override { return NAME; }                                      \
        int getNeedToBeBound() const override { return BOUND; }                                    \
        bool canProduceOutput() const override { return OUTPUT; }                                  \
        bool couldGrowUnlimited() const override { return GROWS; }                                 \
        bool evaluate(const LITERAL &literal, TERM *substitution, EVAL_ARG) const override;        \
    };

KEX_BUILTIN(EQUALITY_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_EQUALITY, "==", 2, false, false,
            unsigned level)
KEX_BUILTIN(INEQUALITY_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_INEQUALITY, "!=", 2, false, false,
            unsigned level)
KEX_BUILTIN(LESS_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_LESS, "<", 2, false, false, unsigned level)
KEX_BUILTIN(GREATER_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_GREATER, ">", 2, false, false,
            unsigned level)
KEX_BUILTIN(LESS_OR_EQ_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_LESS_OR_EQ, "<=", 2, false, false,
            unsigned level)
KEX_BUILTIN(GREATER_OR_EQ_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_GREATER_OR_EQ, ">=", 2, false, false,
            unsigned level)
KEX_BUILTIN(PREC_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_PREC, "#prec", 1, true, false, unsigned level)
KEX_BUILTIN(SUCC_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_SUCC, "#succ", 1, true, true, unsigned level)
KEX_BUILTIN(MOD_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_MOD, "#mod", 2, true, false, unsigned level)
KEX_BUILTIN(ABSDIFF_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_ABSDIFF, "#absdiff", 2, true, false,
            unsigned level)
KEX_BUILTIN(ADD_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_ADD, "+", 2, true, true, unsigned level)
KEX_BUILTIN(MULT_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_MULT, "*", 2, true, true, unsigned level)
KEX_BUILTIN(SUBT_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_SUBT, "-", 2, true, false, unsigned level)
KEX_BUILTIN(DIV_BUILTIN, FUNCTIONAL_BUILTIN, BUILTIN_DIV, "/", 2, true, false, unsigned level)
#undef KEX_BUILTIN

// Resolves the two arguments of a comparison: a variable becomes its slot in the substitution, a
// function term is bound (interning the instance and recording the level), anything else stays.
void setParForComparisonBuiltIns(const LITERAL &literal, TERM &first, TERM &second,
                                 const TERM *substitution, unsigned level);

// "#int": X unbound takes 0 .. MaxInteger in turn; X bound holds once per counter.
class INT_BUILTIN : public NON_FUNCTIONAL_BUILTIN {
public:
    BUILTIN_ID getId() const override { return BUILTIN_INT; }
    const char *getName() const override { return "#int"; }
    bool canProduceOutput() const override { return true; }
    bool evaluate(const LITERAL &literal, TERM *substitution, INT_COUNTER &counter) const override;
};

} // namespace kex
